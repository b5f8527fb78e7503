#!/usr/bin/env bash
# Packs the Linux build for installing:
#   dist/quorvex-tonalith_<version>_amd64.deb             the Debian package
#   dist/QuorvexTonalith-<version>-linux-x86_64.tar.gz    the portable archive
#                                                         with its install.sh
#
#   scripts/package.sh                  install what is missing, build, pack
#   scripts/package.sh --from-build DIR pack an existing Release build
#   scripts/package.sh --out DIR        write the two files into DIR
#
# The package's dependencies come from the binaries: Depends from the
# libraries they link (dpkg-shlibdeps), Recommends from the libraries the
# framework opens at run time (X11 for the editor, JACK), found by their
# sonames in the binaries.
set -euo pipefail
cd "$(dirname "$0")/.."

build=""
out="$PWD/dist"
usage() { echo "usage: scripts/package.sh [--from-build DIR] [--out DIR]"; }
while [ $# -gt 0 ]; do
    case "$1" in
        --from-build) build="$(realpath "${2:?--from-build needs a folder}")"; shift 2 ;;
        --out) out="$(realpath -m "${2:?--out needs a folder}")"; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done

if [ -z "$build" ]; then
    scripts/setup.sh
    scripts/build.sh
    build="$PWD/build"
fi

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
changelog_version="$(dpkg-parsechangelog -l packaging/debian/changelog -SVersion)"
if [ "$version" != "$changelog_version" ]; then
    echo "scripts/package.sh: the project is version $version but packaging/debian/changelog" \
         "starts with $changelog_version: add a changelog entry for $version" >&2
    exit 1
fi
# Every file and archive member gets the changelog entry's time: the same
# source gives the same package.
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l packaging/debian/changelog -STimestamp)"
export SOURCE_DATE_EPOCH

artefacts="$build/QuorvexTonalith_artefacts/Release"
lv2_bundle="$artefacts/LV2/Quorvex Tonalith.lv2"
vst3_bundle="$artefacts/VST3/Quorvex Tonalith.vst3"
standalone="$artefacts/Standalone/Quorvex Tonalith"
renderer="$build/tools/quorvex-render"
for f in "$lv2_bundle/manifest.ttl" "$vst3_bundle/Contents/x86_64-linux/Quorvex Tonalith.so" "$standalone" "$renderer"; do
    [ -e "$f" ] || { echo "scripts/package.sh: $f is missing: build first (scripts/build.sh)" >&2; exit 1; }
done

# The package's tree, laid out as Debian lays out plug-ins and programs.
work="$build/package/deb"
root="$work/debian/quorvex-tonalith"
rm -rf "$work"
mkdir -p "$work/debian" "$root/DEBIAN"
cp packaging/debian/control packaging/debian/changelog "$work/debian/"

install -d "$root/usr/lib/lv2" "$root/usr/lib/vst3" "$root/usr/bin"
cp -r "$lv2_bundle" "$root/usr/lib/lv2/"
cp -r "$vst3_bundle" "$root/usr/lib/vst3/"
install -m 755 "$standalone" "$root/usr/bin/quorvex-tonalith"
install -m 755 "$renderer" "$root/usr/bin/quorvex-render"
plugins=("$root/usr/lib/lv2/Quorvex Tonalith.lv2/libQuorvex Tonalith.so"
         "$root/usr/lib/vst3/Quorvex Tonalith.vst3/Contents/x86_64-linux/Quorvex Tonalith.so")
programs=("$root/usr/bin/quorvex-tonalith" "$root/usr/bin/quorvex-render")
# Stripped as Debian's helpers strip; a plug-in is loaded, not run.
strip --strip-unneeded --remove-section=.comment --remove-section=.note "${plugins[@]}"
strip --remove-section=.comment --remove-section=.note "${programs[@]}"
chmod 644 "${plugins[@]}"

install -D -m 644 packaging/quorvex-tonalith.desktop "$root/usr/share/applications/quorvex-tonalith.desktop"
install -D -m 644 resources/icons/quorvex-tonalith.png "$root/usr/share/icons/hicolor/256x256/apps/quorvex-tonalith.png"

man1="$root/usr/share/man/man1"
install -d "$man1"
help2man --no-info --version-string="$version" --include=packaging/quorvex-render.h2m \
    --output="$man1/quorvex-render.1" "$renderer"
sed "s/@VERSION@/$version/g" packaging/quorvex-tonalith.1 > "$man1/quorvex-tonalith.1"
gzip -9n "$man1/quorvex-render.1" "$man1/quorvex-tonalith.1"

doc="$root/usr/share/doc/quorvex-tonalith"
install -D -m 644 packaging/debian/copyright "$doc/copyright"
gzip -9n < packaging/debian/changelog > "$doc/changelog.gz"

# Libraries opened at run time are named in the binaries as sonames; the
# ones not linked are recommended, by the package that has them here.
binaries=("${plugins[@]}" "${programs[@]}")
linked="$(objdump -p "${binaries[@]}" | awk '$1 == "NEEDED" { print $2 }' | sort -u)"
opened="$(strings -a "${binaries[@]}" | grep -E '^lib[A-Za-z0-9_+-]+\.so\.[0-9]+$' | sort -u)"
known_libraries="$(ldconfig -p)"
# The file of a 64-bit library, by its soname; empty when none is installed.
library_file() {
    echo "$known_libraries" | awk -v s="$1" '$1 == s && /x86-64/ && !found { print $NF; found = 1 }'
}
# The installed package that has a library, by its soname (dpkg may list the
# file under /usr or not); empty when none has it.
package_of() {
    local file candidate owner
    file="$(library_file "$1")"
    [ -n "$file" ] || return 0
    for candidate in "$file" "/usr${file#/usr}" "${file#/usr}"; do
        owner="$(dpkg-query -S "$candidate" 2>/dev/null | cut -d: -f1 | head -n 1)" || true
        [ -z "$owner" ] || { echo "$owner"; return 0; }
    done
}
recommends=()
for soname in $(comm -13 <(echo "$linked") <(echo "$opened")); do
    owner="$(package_of "$soname")"
    if [ -z "$owner" ]; then
        echo "scripts/package.sh: no installed package has $soname, which the binaries open at run time" >&2
        exit 1
    fi
    recommends+=("$owner")
done
recommends_list="$(printf '%s\n' "${recommends[@]}" | sort -u | paste -sd, | sed 's/,/, /g')"

(
    cd "$work"
    dpkg-shlibdeps -Tdebian/substvars "${binaries[@]#"$work/"}" 2> >(grep -v "contains an unresolvable reference" >&2)
    echo "dlopen:Recommends=$recommends_list" >> debian/substvars
    dpkg-gencontrol -pquorvex-tonalith -Pdebian/quorvex-tonalith -Tdebian/substvars
)
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -newermt "@$SOURCE_DATE_EPOCH" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$out"
deb="$out/quorvex-tonalith_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" > /dev/null
echo "Debian package: $deb"

# The portable archive: the package's binaries, with an install.sh that
# copies them into the user's own plug-in and program folders.
name="QuorvexTonalith-$version-linux-x86_64"
stage="$build/package/$name"
rm -rf "$stage"
mkdir -p "$stage"
cp -r "$root/usr/lib/lv2/Quorvex Tonalith.lv2" "$root/usr/lib/vst3/Quorvex Tonalith.vst3" \
    "$root/usr/bin/quorvex-tonalith" "$root/usr/bin/quorvex-render" "$stage/"
# Libraries that other distributions lack or name differently travel with
# the binaries, found first through their run path: each bundle has its own
# copies beside its binary, the programs theirs in lib/ (installed into
# ~/.local/lib/quorvex-tonalith).
bundled_sonames=(libhwy.so.1 libjpeg.so.62)
archive_plugins=("$stage/Quorvex Tonalith.lv2/libQuorvex Tonalith.so"
                 "$stage/Quorvex Tonalith.vst3/Contents/x86_64-linux/Quorvex Tonalith.so")
mkdir -p "$stage/lib" "$stage/licenses"
for soname in "${bundled_sonames[@]}"; do
    library="$(library_file "$soname")"
    owner="$(package_of "$soname")"
    for folder in "$stage/lib" "${archive_plugins[@]%/*}"; do
        install -m 644 "$(realpath "$library")" "$folder/$soname"
    done
    cp "/usr/share/doc/$owner/copyright" "$stage/licenses/$owner.copyright"
done
for plugin in "${archive_plugins[@]}"; do patchelf --set-rpath '$ORIGIN' "$plugin"; done
for program in quorvex-tonalith quorvex-render; do
    patchelf --set-rpath '$ORIGIN/lib:$ORIGIN/../lib/quorvex-tonalith' "$stage/$program"
done
cp packaging/quorvex-tonalith.desktop resources/icons/quorvex-tonalith.png packaging/debian/copyright "$stage/"
install -m 755 packaging/archive/install.sh "$stage/install.sh"
sed "s/@VERSION@/$version/g" packaging/archive/README.txt > "$stage/README.txt"
find "$stage" -newermt "@$SOURCE_DATE_EPOCH" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
archive="$out/$name.tar.gz"
tar --sort=name --owner=0 --group=0 --numeric-owner -C "$build/package" -cf - "$name" | gzip -9n > "$archive"
echo "Portable archive: $archive"
