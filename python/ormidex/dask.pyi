from typing import Any, Iterable, Optional, Sequence, Union

from dask.dataframe.core import DataFrame

from . import _Names, _Path

def read_fasta(
    urlpath: Union[_Path, Iterable[_Path]],
    *,
    blocksize: Union[int, str, None] = ...,
    include_path_column: Union[bool, str] = ...,
    storage_options: Optional[dict[str, Any]] = ...,
    statistics: _Names = ...,
    columns: Optional[_Names] = ...,
    on_invalid: str = ...,
    residues: str = ...,
    pk_set: str = ...,
    ph: Union[float, Sequence[float]] = ...,
    gravy_scale: Optional[str] = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    percent: bool = ...,
    threads: int = ...,
    data: Optional[_Path] = ...,
    dtype_backend: Optional[str] = ...,
) -> DataFrame: ...

def features(
    paths_or_glob: Union[_Path, Iterable[_Path]],
    sets: Union[str, Sequence[str]] = ...,
    *,
    blocksize: int = ...,
    include_path_column: Union[bool, str] = ...,
    **options: Any,
) -> DataFrame: ...
