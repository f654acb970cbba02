# The one warning policy of every C++ target in this tree. Third-party headers come in as
# system headers and stay quiet. The test build (scripts/test, the dev preset) turns
# warnings into errors; the run build does not, so a newer compiler never stops a user.
option(VELTORI_WERROR "Treat compiler warnings as errors (the test build)" OFF)
# GCC's -Wconversion leaves signedness out; clang's includes it. Named so both agree.
add_compile_options(
  "$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Wpedantic;-Wshadow;-Wconversion;-Wsign-conversion>"
  # GCC 12 reports `"literal" + std::string` as an overlapping copy inside libstdc++ (GCC bug 105329).
  "$<$<AND:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>"
  "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<BOOL:${VELTORI_WERROR}>>:-Werror>")
