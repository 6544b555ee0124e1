# The engine's one source list, relative to this folder. The rows' part (a record's row and its
# texts, the typed rows: no files, no threads) is also the page's (web/), which builds it alone.
set(ORMIDEX_PROTEOME_ROW_SOURCES
  digests.cpp digests.h
  record_rows.cpp record_rows.h
  row_columns.cpp row_columns.h
  row_numbers.cpp row_numbers.h
  row_options.cpp row_options.h
  row_text.cpp row_text.h
  stats_table.cpp stats_table.h
  typed_rows.cpp typed_rows.h)
set(ORMIDEX_PROTEOME_SOURCES
  ${ORMIDEX_PROTEOME_ROW_SOURCES}
  compressed_stream.cpp compressed_stream.h
  feature_rows.cpp feature_rows.h
  gzip_stream.cpp gzip_stream.h
  ordered_parts.h
  residue_stream.h
  output_file.cpp output_file.h
  proteome_table.cpp proteome_table.h
  report_run.cpp report_run.h
  run_outcome.cpp run_outcome.h
  run_table.cpp run_table.h
  safe_output.cpp safe_output.h
  input_kind.cpp input_kind.h
  input_reads.cpp input_reads.h
  member_input.cpp member_input.h
  open_input.cpp open_input.h
  deflate_chunk.cpp deflate_chunk.h
  parallel_gzip.cpp parallel_gzip.h
  part_seams.cpp part_seams.h
  progress_line.cpp progress_line.h
  split_input.cpp split_input.h
  stats_input.cpp stats_input.h
  stats_run.cpp stats_run.h
  stream_parts.cpp stream_parts.h)
