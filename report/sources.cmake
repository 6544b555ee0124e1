# The report writers' one source list, relative to this folder: the report's CMakeLists and the
# page's build (web/) both take it from here.
set(ORMIDEX_REPORT_SOURCES
  report.h
  report_html.cpp
  report_json.cpp
  report_multiqc.cpp
  report_parts.cpp report_parts.h
  svg_chart.cpp svg_chart.h)
