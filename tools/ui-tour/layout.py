"""The editor's layout tables (800 x 540 space, rectangles are (x, y, w, h)),
as `quorvex-render --layout-json` writes them into resources/editor-layout.json."""

import json
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

with open(os.path.join(ROOT, "resources", "editor-layout.json"), encoding="utf-8") as _f:
    LAYOUT = json.load(_f)
