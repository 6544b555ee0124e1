# The core's one source list, relative to this folder: the core's CMakeLists and the page's
# build (web/) both take it from here.
# The Qt-free core: table and reader, preparation, walk and tallies, number texts, protein properties.
set(ORMIDEX_CORE_SOURCES
  amino_acids.cpp amino_acids.h
  fasta_reader.cpp fasta_reader.h
  number_text.cpp number_text.h
  field_text.cpp field_text.h
  table_text.cpp table_text.h
  text_buffer.cpp text_buffer.h
  code3_cache.h one_based.h
  pair_tables.h
  residue_pairs.cpp residue_pairs.h dipeptide_weights.h
  names.h
  pk_sets.cpp pk_sets.h
  properties.cpp properties.h
  titration.cpp titration.h curve_point.h
  half_lives.cpp half_lives.h
  walked_residues.cpp walked_residues.h
  peptide_properties.cpp peptide_properties.h
  residue_descriptors.cpp residue_descriptors.h
  source_position.cpp source_position.h
  protein.cpp protein.h
  proteome_summary.cpp proteome_summary.h
  residue_scales.cpp residue_scales.h
  scale_file.cpp scale_file.h
  hydropathy_profile.cpp profile_paths.h
  aaindex.cpp aaindex.h
  protein_features.cpp protein_features.h feature_tables.inc
  statistic_texts.cpp statistic_texts.h
  record_walk.cpp record_walk.h
  utf8_text.h
  data_file.cpp data_file.h)
