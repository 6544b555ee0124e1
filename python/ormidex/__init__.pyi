import os
from typing import IO, Any, Iterable, Iterator, Sequence, Union

import numpy as np
import pandas as pd

_Path = Union[str, os.PathLike[str]]
_Statistics = Union[str, Sequence[str]]

DATA_FILE: str

class InvalidResidueError(ValueError):
    position: int
    def __init__(self, message: str, position: int = ...) -> None: ...

def analyze(
    sequence: Union[str, bytes, Any],
    *,
    residues: str = ...,
    pk_set: str = ...,
    ph: Union[float, Sequence[float]] = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    data: _Path | None = ...,
) -> dict[str, Union[int, float, str, bool, None]]: ...
def read_fasta(
    path_or_file: Union[_Path, IO[bytes]],
    *,
    statistics: _Statistics = ...,
    residues: str = ...,
    pk_set: str = ...,
    ph: Union[float, Sequence[float]] = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    percent: bool = ...,
    threads: int = ...,
    data: _Path | None = ...,
) -> pd.DataFrame: ...
def iter_fasta(
    path_or_file: Union[_Path, IO[bytes]],
    *,
    statistics: _Statistics = ...,
    residues: str = ...,
    pk_set: str = ...,
    ph: Union[float, Sequence[float]] = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    percent: bool = ...,
    threads: int = ...,
    data: _Path | None = ...,
    chunk_size: int = ...,
) -> Iterator[pd.DataFrame]: ...
def profile(
    sequence: Union[str, bytes, Any],
    scale: str = ...,
    window: int = ...,
    edge: float = ...,
    *,
    three_letter: bool = ...,
    lowercase: bool = ...,
    data: _Path | None = ...,
) -> np.ndarray: ...
def titration(
    sequence: Union[str, bytes, Any],
    pk_set: str = ...,
    *,
    three_letter: bool = ...,
    lowercase: bool = ...,
    data: _Path | None = ...,
) -> tuple[np.ndarray, np.ndarray]: ...
def report(
    paths: Union[_Path, Iterable[_Path]],
    html: _Path | None = ...,
    json: _Path | None = ...,
    *,
    multiqc: _Path | None = ...,
    background: _Path | None = ...,
    residues: str = ...,
    pk_set: str = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    threads: int = ...,
    data: _Path | None = ...,
    sample_names: Iterable[str] | None = ...,
    max_identical: int = ...,
) -> dict[str, Any]: ...
from typing import Literal, overload  # noqa: E402

@overload
def features(
    source: Union[_Path, IO[bytes], Iterable[Any]],
    sets: Union[str, Sequence[str]] = ...,
    *,
    as_numpy: Literal[False] = ...,
    dtype: str = ...,
    lag: int = ...,
    gap: int = ...,
    weight: float | None = ...,
    properties: Sequence[str] | None = ...,
    distance: Union[str, Sequence[str]] = ...,
    residues: str = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    on_invalid: str = ...,
    threads: int = ...,
    pk_set: str = ...,
    data: _Path | None = ...,
    **options: int,
) -> pd.DataFrame: ...
@overload
def features(
    source: Union[_Path, IO[bytes], Iterable[Any]],
    sets: Union[str, Sequence[str]] = ...,
    *,
    as_numpy: Literal[True],
    dtype: str = ...,
    lag: int = ...,
    gap: int = ...,
    weight: float | None = ...,
    properties: Sequence[str] | None = ...,
    distance: Union[str, Sequence[str]] = ...,
    residues: str = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    on_invalid: str = ...,
    threads: int = ...,
    pk_set: str = ...,
    data: _Path | None = ...,
    **options: int,
) -> tuple[np.ndarray, list[str], list[str]]: ...
