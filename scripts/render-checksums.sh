#!/usr/bin/env bash
# Renders a fixed set of scenes with the renderer already built and prints
# one sha256 line per output file: run it before and after a change to the
# voice or effects code that should not move a sample, and compare the lists.
# The WAVs stay in OUT_DIR for a closer look (tests/support/wavfile.py).
#
# Usage: scripts/render-checksums.sh OUT_DIR [RENDERER]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:?usage: render-checksums.sh OUT_DIR [RENDERER]}")"
render="${2:-build/tools/quorvex-render}"
[[ -x $render ]] || { echo "render-checksums: $render is not built (scripts/build.sh)" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out"

# Every factory preset, eight beats each.
"$render" --all-presets "$out/presets" --beats 8 --seed 3 >/dev/null

line=(--note 33:100:0:1 --note 45:127:1:0.5 --note 40:90:1.25:1 --note 52:127:2:0.25
      --note 36:100:2.25:2 --note 57:60:3.5:0.75 --note 45:127:4:2)
chord=(--note 33:100:0:3 --note 40:100:0.5:3 --note 45:127:1:3 --note 48:100:1.5:3
       --note 52:90:2:3 --note 57:100:2.5:3 --note 60:127:3:2)
all_sources=(--set mix_saw=7 --set mix_sub=5 --set sub_type=2 --set vcf_res=8 --set vco_mod=4
             --set vcf_mod=3 --set lfo_delay=2 --set porta=4 --set bb_tri=6 --set bb_drive=5
             --set bb_dist=4 --set bb_cstep=7 --set env_s=6)
for model in MC-202 Vazarov TB-303; do
    name=${model//-/}
    "$render" -o "$out/$name-mono.wav" --seconds 3 --block random --seed 7 \
        --set model=$model "${all_sources[@]}" "${line[@]}" >/dev/null
    "$render" -o "$out/$name-poly-44k.wav" --seconds 3 --sample-rate 44100 --block 37 --seed 7 \
        --set model=$model --set poly=1 "${all_sources[@]}" "${chord[@]}" >/dev/null
    "$render" -o "$out/$name-poly-96k-fx.wav" --seconds 3 --sample-rate 96000 --block 333 --seed 7 \
        --set model=$model --set poly=1 --set del_mix=5 --set rev_mix=4 --set satch=6 "${chord[@]}" >/dev/null
    "$render" -o "$out/$name-sequence.wav" --beats 16 --block random --seed 11 --regenerate 3 \
        --set model=$model --set seq_on=1 --set vcf_res=9 --set bb_cstep=10 --set del_mix=3 >/dev/null
    "$render" -o "$out/$name-sections.wav" --seconds 2 --seed 5 --set model=$model \
        --set sec_lfo=1 --set sec_vco=1 --set sec_mixer=1 --set sec_vcf=1 --set sec_vca=1 --set sec_env=1 --set vca_mode=0 \
        "${all_sources[@]}" "${line[@]}" >/dev/null
done
# Long silences between notes, without grit: tails of the voices, the delay
# and the reverb ending, controllers, the bend and a fader moving while
# nothing sounds, then notes again.
/usr/bin/python3 - "$out/silences.mid" <<'PY'
import os, sys
sys.path.insert(0, os.path.join("tests", "support"))
import smf
notes = [(45, 100, 0.0, 0.5), (48, 127, 9.0, 0.5), (40, 100, 9.5, 1.0), (52, 110, 21.0, 0.25), (45, 100, 30.0, 2.0)]
moves = [(2.0, [0xB0, 74, 20]), (3.0, [0xE0, 0, 0x70]), (5.0, [0xB0, 74, 90]), (6.5, [0xE0, 0, 0x40]),
         (12.0, [0xB0, 1, 100]), (14.0, [0xB0, 77, 60]), (16.0, [0xB0, 123, 0]), (25.0, [0xE0, 0x7F, 0x7F])]
smf.write_smf(sys.argv[1], smf.note_events(notes, 960) + smf.controller_events(moves, 960), 960)
PY
for model in MC-202 Vazarov TB-303; do
    name=${model//-/}
    "$render" -o "$out/$name-silences-dry.wav" --beats 34 --block random --seed 9 --midi "$out/silences.mid" \
        --set model=$model --set grit=0 --set seq_on=0 --set fx_on=0 --set vco_mod=3 --set fx_sync=1 >/dev/null
    "$render" -o "$out/$name-silences-fx.wav" --beats 34 --block 16 --seed 9 --midi "$out/silences.mid" \
        --set model=$model --set grit=0 --set seq_on=0 --set fx_on=1 --set del_mix=6 --set del_fb=7 --set rev_mix=0 >/dev/null
    "$render" -o "$out/$name-silences-poly.wav" --beats 34 --block 512 --sample-rate 44100 --seed 9 \
        --midi "$out/silences.mid" --set model=$model --set grit=0 --set seq_on=0 --set poly=1 --set fx_on=1 \
        --set rev_mix=3 >/dev/null
done
rm "$out/silences.mid"
cd "$out" && find . -type f \( -name '*.wav' -o -name '*.mid' \) -print0 | sort -z | xargs -0 sha256sum
