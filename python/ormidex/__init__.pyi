import os
from typing import IO, Any, Iterable, Iterator, Mapping, Optional, Sequence, TypedDict, Union

import numpy as np
import numpy.typing as npt
import pandas as pd
from typing_extensions import NotRequired

__version__: str
DATA_FILE: str

_Path = Union[str, "os.PathLike[str]"]
_Names = Union[str, Sequence[str]]
_Input = Union[_Path, IO[bytes]]
_Sequence = Union[str, bytes, Any]  # str, bytes, Bio.Seq.Seq or Bio.SeqRecord.SeqRecord

class OrmidexError(ValueError):
    reason: str
    path: Optional[str]
    line: Optional[int]
    column: Optional[int]
    id: Optional[str]
    def __init__(self, message: str, *, path: Optional[str] = ..., line: Optional[int] = ...,
                 column: Optional[int] = ..., id: Optional[str] = ..., reason: Optional[str] = ...) -> None: ...

class InvalidResidueError(OrmidexError):
    position: int
    def __init__(self, message: str, position: int = ..., *, path: Optional[str] = ..., line: Optional[int] = ...,
                 column: Optional[int] = ..., id: Optional[str] = ..., reason: Optional[str] = ...) -> None: ...

class Analysis(TypedDict):
    """analyze()'s result: the columns of ``ormidex-stats --statistics all``. None where a value
    does not exist (no dipeptide for the instability index, ambiguity codes for the formula);
    the extended residue set adds ``stop`` and ``U`` … ``X``; every pH of ``ph`` but 7 adds a
    ``charge_ph<pH>`` float, read as ``result.get("charge_ph7.4")`` … or through ``cast``."""

    id: str
    description: str
    length: int
    mol_weight: Optional[float]
    A: int
    C: int
    D: int
    E: int
    F: int
    G: int
    H: int
    I: int
    K: int
    L: int
    M: int
    N: int
    P: int
    Q: int
    R: int
    S: int
    T: int
    V: int
    W: int
    Y: int
    structure_aliphatic: int
    structure_sulfur_containing: int
    structure_aromatic: int
    structure_neutral: int
    structure_acidic: int
    structure_basic: int
    structure_cyclic: int
    volume_very_small: int
    volume_small: int
    volume_medium: int
    volume_large: int
    volume_very_large: int
    polarity_polar: int
    polarity_nonpolar: int
    charge_positively_charged: int
    charge_negatively_charged: int
    charge_uncharged: int
    charge_polarity_positively_charged: int
    charge_polarity_negatively_charged: int
    charge_polarity_uncharged_polar: int
    charge_polarity_nonpolar: int
    hydropathy_hydrophobic: int
    hydropathy_hydrophilic: int
    hydropathy_neutral: int
    diet_essential: int
    diet_semi_essential: int
    diet_non_essential: int
    metabolism_glucogenic: int
    metabolism_ketogenic: int
    metabolism_glucogenic_ketogenic: int
    monoisotopic_mass: Optional[float]
    formula: Optional[str]
    pi: Optional[float]
    charge_ph7: Optional[float]
    extinction_cystines: Optional[int]
    extinction_reduced: Optional[int]
    abs01_cystines: Optional[float]
    abs01_reduced: Optional[float]
    gravy: Optional[float]
    aliphatic_index: Optional[float]
    instability_index: Optional[float]
    unstable: Optional[bool]
    aromaticity: Optional[float]
    negative_count: int
    positive_count: int
    half_life_mammalian: Optional[str]
    half_life_yeast: Optional[str]
    half_life_ecoli: Optional[str]
    atoms: Optional[int]
    helix_fraction: Optional[float]
    turn_fraction: Optional[float]
    sheet_fraction: Optional[float]
    stop: NotRequired[bool]
    U: NotRequired[int]
    O: NotRequired[int]
    B: NotRequired[int]
    Z: NotRequired[int]
    J: NotRequired[int]
    X: NotRequired[int]

def analyze(
    sequence: _Sequence,
    *,
    residues: str = ...,
    pk_set: str = ...,
    ph: Union[float, Sequence[float]] = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    data: Optional[_Path] = ...,
) -> Analysis: ...
def read_fasta(
    path_or_file: Union[_Input, Iterable[_Input]],
    *,
    statistics: _Names = ...,
    columns: Optional[_Names] = ...,
    on_invalid: str = ...,
    index_col: Union[None, str, Sequence[str]] = ...,
    residues: str = ...,
    pk_set: str = ...,
    ph: Union[float, Sequence[float]] = ...,
    gravy_scale: Optional[str] = ...,
    gravy_normalise: bool = ...,
    gravy_scale_file: Optional[_Path] = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    percent: bool = ...,
    threads: int = ...,
    data: Optional[_Path] = ...,
    dtype_backend: Optional[str] = ...,
    chunk_size: None = ...,
    hmoment_window: int = ...,
    sec_pka: Optional[float] = ...,
) -> pd.DataFrame: ...
def iter_fasta(
    path_or_file: Union[_Input, Iterable[_Input]],
    *,
    statistics: _Names = ...,
    columns: Optional[_Names] = ...,
    on_invalid: str = ...,
    index_col: Union[None, str, Sequence[str]] = ...,
    residues: str = ...,
    pk_set: str = ...,
    ph: Union[float, Sequence[float]] = ...,
    gravy_scale: Optional[str] = ...,
    gravy_normalise: bool = ...,
    gravy_scale_file: Optional[_Path] = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    percent: bool = ...,
    threads: int = ...,
    data: Optional[_Path] = ...,
    dtype_backend: Optional[str] = ...,
    chunk_size: int = ...,
) -> Iterator[pd.DataFrame]: ...
def from_sequences(
    sequences: Union[Iterable[_Sequence], Mapping[Any, _Sequence], "pd.Series[Any]"],
    ids: Optional[Iterable[Optional[str]]] = ...,
    *,
    statistics: _Names = ...,
    columns: Optional[_Names] = ...,
    on_invalid: str = ...,
    index_col: Union[None, str, Sequence[str]] = ...,
    residues: str = ...,
    pk_set: str = ...,
    ph: Union[float, Sequence[float]] = ...,
    gravy_scale: Optional[str] = ...,
    gravy_normalise: bool = ...,
    gravy_scale_file: Optional[_Path] = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    percent: bool = ...,
    threads: int = ...,
    data: Optional[_Path] = ...,
    dtype_backend: Optional[str] = ...,
) -> pd.DataFrame: ...
def profile(
    sequence: _Sequence,
    scale: Optional[str] = ...,
    window: Optional[int] = ...,
    edge: float = ...,
    *,
    kind: str = ...,
    edge_model: str = ...,
    normalise: bool = ...,
    angle: float = ...,
    ph: Optional[float] = ...,
    pk_set: str = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    data: Optional[_Path] = ...,
    scale_file: Optional[_Path] = ...,
) -> npt.NDArray[np.float64]: ...
def titration(
    sequence: _Sequence,
    pk_set: str = ...,
    *,
    three_letter: bool = ...,
    lowercase: bool = ...,
    data: Optional[_Path] = ...,
) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]: ...
def report(
    paths: Union[_Path, Iterable[_Path]],
    html: Optional[_Path] = ...,
    json: Optional[_Path] = ...,
    *,
    multiqc: Optional[_Path] = ...,
    background: Optional[_Path] = ...,
    residues: str = ...,
    pk_set: str = ...,
    three_letter: bool = ...,
    lowercase: bool = ...,
    threads: int = ...,
    data: Optional[_Path] = ...,
    sample_names: Optional[Iterable[str]] = ...,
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
) -> Union[tuple[np.ndarray, list[str], list[str]], tuple[np.ndarray, list[str], list[str], list[str]]]: ...
