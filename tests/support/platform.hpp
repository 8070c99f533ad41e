// SPDX-License-Identifier: MIT
// What the system says where Windows and POSIX systems differ, for tests that check
// the tool repeats the system's own words.
#pragma once

#include <cerrno>
#include <string_view>

// Defined in a build with the address sanitizer (GCC says so one way, Clang another): the
// tool's memory is then the sanitizer's, and its leak checker cannot run under a tracer.
#if defined(__SANITIZE_ADDRESS__)
#define PRICE_CORRELATION_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRICE_CORRELATION_SANITIZED 1
#endif
#endif

namespace price_correlation::testing {

#ifdef _WIN32
// Windows refuses to open a directory as a file without naming the cause.
inline constexpr int directory_open_error = EACCES;
inline constexpr std::string_view directory_open_message = "Permission denied";
#else
inline constexpr int directory_open_error = EISDIR;
inline constexpr std::string_view directory_open_message = "Is a directory";
#endif

/// Why tests that write to /dev/full (a device that is always full) are skipped.
inline constexpr std::string_view no_full_device =
    "Windows has no always-full device like /dev/full, so a full disk cannot be staged";

#ifdef _WIN32
inline constexpr bool has_full_device = false;
#else
inline constexpr bool has_full_device = true;
#endif

// A cross build for another processor runs the tool under qemu-user. What wraps the
// tool then wraps the emulator: a tracer sees the emulator's system calls, and an
// address-space limit or a peak-memory figure is the emulator's.
#ifdef PRICE_CORRELATION_TOOL_EMULATOR
inline constexpr bool tool_runs_emulated = true;
#else
inline constexpr bool tool_runs_emulated = false;
#endif

}  // namespace price_correlation::testing
