#pragma once

// The filter cores' name for the register types (simd/Simd.h).
#include "simd/Simd.h"

namespace SvfSimd = Simd;
