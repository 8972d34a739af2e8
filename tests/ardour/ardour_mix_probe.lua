-- Run by ardour7-lua (ardour_fpu.sh): whether Ardour's mix routine, the one its hardware
-- set-up chose, writes past the count it is given.
--
-- For counts of 1 to 40 and some of whole blocks, and for every placement of the two buffers
-- within 64 bytes (one float at a time), the routine adds a source of ones into a cleared
-- destination; the 16 floats after the count must stay zero. The last line is
-- "SARVO-MIX-OVERRUN N": the most floats written past the count in any case (0 when none).

local shm = ARDOUR.DSP.DspShm (3 * 4096)
local counts = {}
for n = 1, 40 do
	counts[#counts + 1] = n
end
for _, n in ipairs ({ 255, 256, 257, 1000, 1020, 1021, 1024 }) do
	counts[#counts + 1] = n
end

local worst = 0
for _, n in ipairs (counts) do
	for to = 0, 15 do
		for from = 0, 15 do
			shm:clear ()
			local dst = shm:to_float (to)
			local src = shm:to_float (4096 + from)
			ARDOUR.DSP.memset (src, 1.0, n + 32)
			ARDOUR.DSP.mix_buffers_no_gain (dst, src, n)
			local past = shm:to_float (to + n):array ()
			local over = 0
			for i = 1, 16 do
				if past[i] ~= 0 then
					over = over + 1
				end
			end
			if over > worst then
				worst = over
				print (string.format ("count %d, destination +%d bytes, source +%d bytes: %d floats written past the count",
					n, 4 * to, 4 * from, over))
			end
		end
	end
end
print ("SARVO-MIX-OVERRUN " .. worst)
