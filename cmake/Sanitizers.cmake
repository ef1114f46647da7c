# SPDX-License-Identifier: MIT
# AddressSanitizer + UndefinedBehaviorSanitizer for our own targets, on request.
add_library(pelorin_sanitizers INTERFACE)
if(PELORIN_SANITIZE)
    target_compile_options(pelorin_sanitizers INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(pelorin_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# Every target of ours links this one target.
add_library(pelorin_options INTERFACE)
target_link_libraries(pelorin_options INTERFACE pelorin_warnings pelorin_sanitizers)
