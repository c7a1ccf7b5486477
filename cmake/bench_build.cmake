# Writes the header that names the commit a benchmark program was built
# from, run at every build; the file changes only when the commit or the
# state of the tree does, so nothing is compiled again otherwise.
# cmake -DSOURCE=<checkout> -DOUTPUT=<header> -P bench_build.cmake
execute_process(COMMAND git -C "${SOURCE}" rev-parse --short=10 HEAD OUTPUT_VARIABLE commit
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR commit STREQUAL "")
  set(commit "unknown (not a git checkout)")
else()
  # Figures of a tree with edits not committed are not that commit's.
  execute_process(COMMAND git -C "${SOURCE}" diff --quiet HEAD -- RESULT_VARIABLE changed ERROR_QUIET)
  if(NOT changed EQUAL 0)
    string(APPEND commit " with changes not committed")
  endif()
endif()
file(WRITE "${OUTPUT}.new" "#define TAVREN_COMMIT \"${commit}\"\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
