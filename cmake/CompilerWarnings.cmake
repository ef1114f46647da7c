# SPDX-License-Identifier: MIT
# Warnings for our own targets only; third-party headers come in as system includes.
add_library(pelorin_warnings INTERFACE)
target_compile_options(pelorin_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wconversion -Werror=return-type)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang's -Wconversion also warns of sign changes, which g++'s leaves out for C++: keep the
    # one set of warnings the code is written to (the fuzz build uses clang).
    target_compile_options(pelorin_warnings INTERFACE -Wno-sign-conversion)
endif()
if(PELORIN_WERROR)
    target_compile_options(pelorin_warnings INTERFACE -Werror)
endif()
