#!/usr/bin/env bash
# Sets up, builds, and renders a demo with the headless renderer.
set -euo pipefail
cd "$(dirname "$0")/.."
# Let ccache share objects between clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

scripts/setup.sh
scripts/build.sh

mkdir -p out
# The default preset's sequence for eight bars, with its pattern as MIDI.
build/tools/quorvex-render -o out/sequence.wav --bpm 126 --beats 32 --export-midi out/sequence.mid

# A two-bar acid line played from notes on the "TB-303" model, sequencer
# off: accents above velocity 100.
build/tools/quorvex-render -o out/demo.wav --bpm 126 --beats 8 --set seq_on=0 \
    --set model=TB-303 --set vcf_freq=4 --set vcf_res=7 --set vcf_env=6 --set env_d=3 \
    --note 36:110:0:0.25  --note 36:80:0.5:0.25  --note 48:120:1:0.25 --note 36:80:1.5:0.25 \
    --note 39:110:2:0.25  --note 36:80:2.5:0.25  --note 46:120:3:0.5  --note 43:90:3.5:0.25 \
    --note 36:110:4:0.25  --note 36:80:4.5:0.25  --note 48:120:5:0.25 --note 36:80:5.5:0.25 \
    --note 41:110:6:0.25  --note 39:80:6.5:0.25  --note 34:120:7:0.5  --note 36:90:7.5:0.25

# Install the plug-ins where Linux hosts look for them.
artefacts="build/QuorvexTonalith_artefacts/Release"
for pair in "VST3/Quorvex Tonalith.vst3:$HOME/.vst3" "LV2/Quorvex Tonalith.lv2:$HOME/.lv2"; do
    bundle="$artefacts/${pair%%:*}"
    target="${pair#*:}"
    mkdir -p "$target"
    rm -rf "$target/$(basename "$bundle")"
    cp -r "$bundle" "$target/"
done

echo
echo "Demo renders: out/sequence.wav (with out/sequence.mid), out/demo.wav"
echo "VST3:         $artefacts/VST3/Quorvex Tonalith.vst3  (installed in ~/.vst3)"
echo "LV2:          $artefacts/LV2/Quorvex Tonalith.lv2  (installed in ~/.lv2)"
echo "Standalone:   $artefacts/Standalone/Quorvex Tonalith"
