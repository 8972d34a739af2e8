#pragma once

// The filter cores' name for the register types (modules/simd/Simd.h).
#include "modules/simd/Simd.h"

namespace SvfSimd = Simd;
