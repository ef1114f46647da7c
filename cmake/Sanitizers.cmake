# SPDX-License-Identifier: MIT
# Sanitizers for our own targets, on request: PELORIN_SANITIZE=ON for AddressSanitizer and
# UndefinedBehaviorSanitizer, PELORIN_SANITIZE=thread for ThreadSanitizer; PELORIN_FUZZ adds
# libFuzzer's coverage to ASan and UBSan (the fuzz target links the fuzzer itself).
add_library(pelorin_sanitizers INTERFACE)
if(PELORIN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "PELORIN_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    target_compile_options(pelorin_sanitizers INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(pelorin_sanitizers INTERFACE -fsanitize=address,undefined)
elseif(PELORIN_SANITIZE STREQUAL "thread")
    target_compile_options(pelorin_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(pelorin_sanitizers INTERFACE -fsanitize=thread)
elseif(PELORIN_SANITIZE)
    target_compile_options(pelorin_sanitizers INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(pelorin_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# Every target of ours links this one target.
add_library(pelorin_options INTERFACE)
target_link_libraries(pelorin_options INTERFACE pelorin_warnings pelorin_sanitizers)
