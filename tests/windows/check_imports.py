#!/usr/bin/python3
"""Fails unless every given Windows binary imports only DLLs that Windows
itself provides: no C++ runtime, libgcc, winpthread or third-party DLL."""
import subprocess
import sys

# Windows' own DLLs (lower case), and the API sets that resolve to them.
SYSTEM = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "dwmapi.dll", "gdi32.dll",
    "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll", "opengl32.dll",
    "rpcrt4.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uuid.dll",
    "version.dll", "winmm.dll", "wininet.dll", "ws2_32.dll", "iphlpapi.dll", "dsound.dll",
    "dxgi.dll", "d2d1.dll", "dwrite.dll", "d3d11.dll", "ksuser.dll", "mfplat.dll", "bcrypt.dll",
    "secur32.dll", "netapi32.dll", "winhttp.dll", "usp10.dll", "avrt.dll", "propsys.dll",
    "mpr.dll", "msimg32.dll", "wsock32.dll", "userenv.dll", "wtsapi32.dll", "powrprof.dll", "hid.dll",
}


def imports(path):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], check=True,
                         capture_output=True, text=True).stdout
    return [line.split("DLL Name:")[1].strip() for line in out.splitlines() if "DLL Name:" in line]


def main(paths):
    failed = False
    for path in paths:
        names = imports(path)
        foreign = [n for n in names if n.lower() not in SYSTEM and not n.lower().startswith("api-ms-win-")]
        print(f"{path}: {', '.join(names)}")
        if not names or foreign:
            print(f"  not a system DLL: {', '.join(foreign) or '(no imports found)'}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
