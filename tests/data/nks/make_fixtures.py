#!/usr/bin/env python3
# Hand-assembled NKS fixtures, byte by byte, independent of the C++ writer.
# Run in tests/data/nks to regenerate written.nksf and shuffled.nksf.
import struct
def fixstr(s):
    b = s.encode(); assert len(b) < 32
    return bytes([0xa0 | len(b)]) + b
def fixmap(n): return bytes([0x80 | n])
def fixarr(n): return bytes([0x90 | n])
def chunk(cid, body):
    out = cid.encode() + struct.pack('<I', len(body)) + body
    if len(body) & 1: out += b'\0'
    return out
def riff(form, chunks):
    body = form.encode() + b''.join(chunks)
    return b'RIFF' + struct.pack('<I', len(body)) + body
V1 = struct.pack('<I', 1)

# Written form: keys in definition order, smallest integer forms.
uuid = '0f8fad5b-d9cb-469f'  # 18 bytes, fixstr
nisi = (fixmap(8) + fixstr('author') + fixstr('Ann') + fixstr('name') + fixstr('Warm Pad')
        + fixstr('vendor') + fixstr('ostra') + fixstr('deviceType') + fixstr('INST')
        + fixstr('uuid') + fixstr(uuid)
        + fixstr('bankchain') + fixarr(2) + fixstr('SarvoPro') + fixstr('Factory')
        + fixstr('types') + fixarr(2) + fixarr(1) + fixstr('Synth Pad') + fixarr(2) + fixstr('Bass') + fixstr('Sub')
        + fixstr('modes') + fixarr(1) + fixstr('Analog'))
def slot(*kv):
    return fixmap(len(kv)) + b''.join(kv)
unassigned = slot(fixstr('name') + fixstr('unassigned'))
page1 = (bytes([0x98])
         + slot(fixstr('id') + bytes([0x00]), fixstr('name') + fixstr('Cutoff'), fixstr('section') + fixstr('Filter'),
                fixstr('autoname') + b'\xc2', fixstr('vflag') + b'\xc3')
         + slot(fixstr('id') + b'\xcd\x01\x2c', fixstr('name') + fixstr('Resonance'))   # 300: uint16
         + slot(fixstr('id') + b'\xd0\x80', fixstr('name') + fixstr('Drive'), fixstr('section') + fixstr('Amp'))  # -128: int8
         + slot(fixstr('id') + b'\xcc\xc8', fixstr('name') + fixstr('Attack'))   # 200: uint8
         + slot(fixstr('id') + b'\xff', fixstr('name') + fixstr('Decay'))        # -1: negative fixint
         + unassigned * 3)
page2 = bytes([0x98]) + slot(fixstr('id') + b'\xce\x00\x01\x00\x00', fixstr('name') + fixstr('Big')) + unassigned * 7  # 65536: uint32
nica = fixmap(1) + fixstr('ni8') + fixarr(2) + page1 + page2
plid = fixmap(1) + fixstr('VST.magic') + b'\xce' + bytes.fromhex('764b736d')
state = b'#pgm=Warm Pad\n#AM=SarvoPro\n'  # odd length: padded
assert len(state) % 2 == 1
written = riff('NIKS', [chunk('NISI', V1 + nisi), chunk('NICA', V1 + nica), chunk('PLID', V1 + plid), chunk('PCHK', V1 + state)])
open('written.nksf', 'wb').write(written)

# The same preset as another writer may lay it out: chunks reversed, an unknown chunk,
# keys out of order, wider integer forms, bin instead of str, an unknown key, a
# duplicated key (the later counts), and version 7 on NISI.
def str8(s): b = s.encode(); return b'\xd9' + bytes([len(b)]) + b
def bin8(s): b = s.encode(); return b'\xc4' + bytes([len(b)]) + b
nisi2 = (b'\xde\x00\x0a'  # map16 of 10
         + fixstr('modes') + b'\xdc\x00\x01' + fixstr('Analog')
         + fixstr('vendor') + bin8('ostra')
         + fixstr('zzz') + fixstr('ignored')
         + fixstr('types') + fixarr(2) + fixarr(1) + fixstr('Synth Pad') + fixarr(3) + fixstr('Bass') + str8('Sub') + fixstr('Extra')
         + fixstr('name') + fixstr('Cold Pad')
         + fixstr('bankchain') + fixarr(2) + fixstr('SarvoPro') + bin8('Factory')
         + fixstr('deviceType') + fixstr('INST')
         + fixstr('uuid') + fixstr(uuid)
         + str8('author') + fixstr('Ann')
         + fixstr('name') + fixstr('Warm Pad'))
def slot2(*kv):
    return b'\xde' + struct.pack('>H', len(kv)) + b''.join(kv)
page1b = (b'\xdc\x00\x08'
         + slot2(fixstr('vflag') + b'\xc3', fixstr('section') + fixstr('Filter'), fixstr('name') + fixstr('Cutoff'),
                 fixstr('id') + b'\xd2\x00\x00\x00\x00', fixstr('autoname') + b'\xc2')
         + slot2(fixstr('name') + fixstr('Resonance'), fixstr('id') + b'\xcf' + (300).to_bytes(8, 'big'))
         + slot2(fixstr('section') + fixstr('Amp'), fixstr('name') + fixstr('Drive'), fixstr('id') + b'\xd3' + (-128).to_bytes(8, 'big', signed=True))
         + slot2(fixstr('name') + fixstr('Attack'), fixstr('id') + b'\xd1\x00\xc8')
         + slot2(fixstr('name') + fixstr('Decay'), fixstr('id') + b'\xd2\xff\xff\xff\xff')
         + slot2() + slot2() + unassigned)
page2b = fixarr(1) + slot2(fixstr('id') + b'\xcf' + (65536).to_bytes(8, 'big'), fixstr('name') + fixstr('Big'))
nica2 = fixmap(1) + fixstr('ni8') + fixarr(2) + page1b + page2b
plid2 = fixmap(1) + fixstr('VST.magic') + b'\xd2' + bytes.fromhex('764b736d')
V7 = struct.pack('<I', 7)
shuffled = riff('NIKS', [chunk('PCHK', V1 + state), chunk('JUNK', b'abc'), chunk('PLID', V1 + plid2),
                         chunk('NICA', V1 + nica2), chunk('NISI', V7 + nisi2)]) + b'trailing'
# RIFF size counts only what precedes the trailing bytes.
open('shuffled.nksf', 'wb').write(shuffled)
