# Sourced by the Ardour scripts before their first Ardour process (needs ardour7-lua).
#
#   ardour_fpu_setup WORK
#
# Ardour 7.3 picks its AVX-512 routines on a CPU that has AVX-512F, and its mix routine there
# writes past the count it is given (up to 7 floats here) unless both buffers are 64-byte
# aligned or become so together: its aligning steps take 4 or 8 floats without looking at what
# is left. The port channels of an export mix into buffers that new[] gives 16-byte alignment,
# from delay lines in a ring buffer, so an export writes 4 floats past a channel buffer's end
# whenever the heap places the two a particular way (16 and 48 bytes past a 64-byte line). That
# heap corruption is what glibc reports later ("double free or corruption", "free(): invalid
# pointer", "corrupted size") in ~PortExportChannel, ExportGraphBuilder::reset, the session's
# destructor or any free after it (liblrdf's at exit among them); the over-read puts the
# heap's pointers into a render as samples. It happens with no plug-in in the session too;
# what else is on the heap only changes its rate. Under valgrind, whose CPU has no AVX-512,
# Ardour takes its AVX routines, so valgrind sees neither the crash nor a bad write.
#
# So ardour_mix_probe.lua asks the installed Ardour's own mix routine (through its Lua DSP
# bindings) whether it writes past its count; if it does, every Ardour process after this is
# given the CPU's features without AVX-512F in ARDOUR_FPU_FLAGS (Ardour's override of its FPU
# detection: PBD::FPU's flags, 0x1 flush-to-zero, 0x2 denormals-are-zero, 0x4 SSE, 0x8 SSE2,
# 0x10 AVX, 0x40 FMA, 0x80 AVX-512F), and the probe must then find no write past the count.
# A CPU without AVX-512F, or an Ardour whose routine keeps to its count, is left as it is.
ardour_fpu_setup() {
    local work="$1" flags=0 cpu over
    cpu="$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || true)"
    _cpu_has() { [[ " ${cpu#*:} " == *" $1 "* ]]; }
    # The most floats Ardour's mix wrote past its count, or nothing when the probe failed.
    _mix_overrun() {
        timeout 120 ardour7-lua "${BASH_SOURCE[0]%/*}/ardour_mix_probe.lua" >"$work/mix-probe.log" 2>&1 || true
        sed -n 's/^SARVO-MIX-OVERRUN //p' "$work/mix-probe.log"
    }
    if ! _cpu_has avx512f; then
        echo "Ardour's mix: no AVX-512F on this CPU, Ardour's own choice of routines"
        return 0
    fi
    # Flags given by hand are kept, and must keep the mix to its count too.
    if [[ -z "${ARDOUR_FPU_FLAGS:-}" ]]; then
        over="$(_mix_overrun)"
        [[ -n "$over" ]] || { tail -5 "$work/mix-probe.log" >&2; echo "FAIL: the probe of Ardour's mix did not finish" >&2; return 1; }
        if [[ "$over" == 0 ]]; then
            echo "Ardour's mix: its AVX-512 routine keeps to its count"
            return 0
        fi
        echo "Ardour's mix: its AVX-512 routine writes up to $over floats past its count"
        _cpu_has sse && flags=$((flags | 0x4 | 0x1))
        _cpu_has sse2 && flags=$((flags | 0x8 | 0x2))
        _cpu_has avx && flags=$((flags | 0x10))
        _cpu_has fma && flags=$((flags | 0x40))
        export ARDOUR_FPU_FLAGS="$flags"
    fi
    over="$(_mix_overrun)"
    [[ "$over" == 0 ]] || {
        tail -5 "$work/mix-probe.log" >&2
        echo "FAIL: with ARDOUR_FPU_FLAGS=$ARDOUR_FPU_FLAGS Ardour's mix writes ${over:-an unknown number of} floats past its count" >&2
        return 1
    }
    echo "Ardour's mix: Ardour runs with ARDOUR_FPU_FLAGS=$ARDOUR_FPU_FLAGS, and its mix keeps to its count"
}
