# SPDX-License-Identifier: MIT
# Warnings for our own targets only; third-party headers come in as system includes.
add_library(pelorin_warnings INTERFACE)
target_compile_options(pelorin_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wconversion -Werror=return-type)
if(PELORIN_WERROR)
    target_compile_options(pelorin_warnings INTERFACE -Werror)
endif()
