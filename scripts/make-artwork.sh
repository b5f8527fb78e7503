#!/usr/bin/env bash
# Regenerates the artwork: the skin images in resources/skins/, the two pixel
# fonts (with their licence files) in resources/fonts/ and the desktop icon in
# resources/icons/.
# Needs Python 3 with PIL and fontTools (Debian: python3-pil, python3-fonttools)
# and the font packages fonts-dejavu-core, fonts-dotgothic16 and fonts-proggy.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh python3-pil python3-fonttools fonts-dejavu-core fonts-dotgothic16 fonts-proggy

# Debian's python has the packaged modules; a python of its own may not.
PYTHON="${PYTHON:-}"
if [ -z "$PYTHON" ]; then
    if [ -x /usr/bin/python3 ]; then PYTHON=/usr/bin/python3; else PYTHON=python3; fi
fi

# The fonts first: the emoticon and POLY sprites are drawn with the small one.
"$PYTHON" tools/artwork/make_fonts.py
"$PYTHON" tools/artwork/make_skins.py
"$PYTHON" tools/artwork/make_icon.py
