#pragma once

// Shared ground of every CLAP declaration here. Hosts reach the plug-in through
// plain C structs of function pointers in the default x86-64 SysV calling
// convention; nothing below may carry C++ semantics into those structs (no
// constructors, no virtuals, no references), or a C host sees garbage.

#include <stddef.h>
#include <stdint.h>

// The one symbol a host resolves (clap_entry) must be visible even when the
// library is built with hidden visibility by default.
#define CLAP_EXPORT __attribute__((visibility("default")))
