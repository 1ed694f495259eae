# libFuzzer builds (clang only): every library is instrumented for coverage and checked
# by AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz targets in fuzz/ add the
# fuzzer's own main. Configure with -DVELKAR_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14.
option(VELKAR_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)
if(VELKAR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VELKAR_FUZZ needs clang (libFuzzer); give -DCMAKE_CXX_COMPILER=clang++-14")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
endif()
