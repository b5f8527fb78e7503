#!/usr/bin/env bash
# Installs Quorvex Tonalith for the current user from the folder this script
# lives in, or removes it again (--uninstall). Every file and folder it
# creates is listed in a manifest, so that removal takes exactly those and
# nothing the user put there. Needs only bash, coreutils and ldd.
set -euo pipefail
shopt -s globstar dotglob nullglob

here=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
bin_dir=$HOME/.local/bin
manifest_dir=$data_home/quorvex-tonalith
manifest=$manifest_dir/installed-files

lv2_bundle="Quorvex Tonalith.lv2"
vst3_bundle="Quorvex Tonalith.vst3"
# The binaries whose shared libraries must be found before anything is copied.
binaries=(quorvex-tonalith quorvex-render "$lv2_bundle/libQuorvex Tonalith.so"
          "$vst3_bundle/Contents/x86_64-linux/Quorvex Tonalith.so")

# What goes where: the source (in this folder), how it is placed, and the
# destination, one entry per destination the user is told about.
# The programs find their libraries in lib/ beside them, or once installed in
# ~/.local/lib/quorvex-tonalith (their run path names both).
sources=("$lv2_bundle" "$vst3_bundle" lib quorvex-tonalith quorvex-render
         quorvex-tonalith.desktop quorvex-tonalith.png)
placers=(copy_tree copy_tree copy_tree copy_file copy_file write_desktop_entry copy_file)
targets=("$HOME/.lv2/$lv2_bundle" "$HOME/.vst3/$vst3_bundle" "$HOME/.local/lib/quorvex-tonalith"
         "$bin_dir/quorvex-tonalith" "$bin_dir/quorvex-render"
         "$data_home/applications/quorvex-tonalith.desktop"
         "$data_home/icons/hicolor/256x256/apps/quorvex-tonalith.png")

usage() {
    cat <<EOF
usage: ./install.sh [--uninstall | --help]
  (no option)   install the LV2 and VST3 plug-ins into ~/.lv2 and ~/.vst3,
                quorvex-tonalith and quorvex-render into ~/.local/bin, and a
                menu entry; an earlier installation is replaced
  --uninstall   remove exactly what install.sh installed (your presets in
                ~/Documents/Quorvex Presets stay)
  --help        show this help
EOF
}

sha256_of() {
    local line
    line=$(sha256sum < "$1")
    printf '%s' "${line%% *}"
}

# The manifest has one entry per line, the path last so that spaces survive:
#   dir PATH            a folder install.sh created
#   file SHA256 PATH    a file install.sh wrote, with its contents' digest
record() {
    printf '%s\n' "$1" >> "$manifest"
}

declare -A listed_dirs=() listed_sums=()
read_manifest() {
    local line
    while IFS= read -r line; do
        case $line in
            "dir "*) listed_dirs[${line#dir }]=1 ;;
            "file "*) line=${line#file }; listed_sums[${line#* }]=${line%% *} ;;
        esac
    done < "$manifest"
}

# True when PATH is what an earlier install put there, unchanged since.
owned() {
    local path=$1 inner
    if [[ -d $path && ! -L $path ]]; then
        [[ -n ${listed_dirs[$path]+set} ]] || return 1
        for inner in "$path"/**; do
            [[ -d $inner && ! -L $inner ]] || owned "$inner" || return 1
        done
    else
        [[ -f $path && ! -L $path && ${listed_sums[$path]-} == "$(sha256_of "$path")" ]]
    fi
}

# Prints each library a binary needs that this system does not have.
missing_libraries() {
    local binary output line
    for binary in "${binaries[@]}"; do
        if ! output=$(LC_ALL=C ldd -- "$here/$binary" 2>&1); then
            printf '  %s cannot be loaded on this system: %s\n' "$binary" "$output"
            continue
        fi
        while IFS= read -r line; do
            case $line in
                *"=> not found"*)
                    line=${line%% =>*}
                    printf '  %s (needed by %s)\n' "${line#"${line%%[![:space:]]*}"}" "$binary" ;;
                *"not found"*)  # a symbol version, e.g. a newer glibc than this one
                    line=${line#"$here/$binary: "}
                    printf '  %s (needed by %s)\n' "${line%% (required by*}" "$binary" ;;
            esac
        done <<< "$output"
    done
}

# Creates folder $1 and its missing parents, and lists those it created.
make_dirs() {
    local dir=$1 created=()
    while [[ ! -d $dir ]]; do
        created=("$dir" "${created[@]}")
        dir=$(dirname -- "$dir")
    done
    for dir in "${created[@]}"; do mkdir -- "$dir"; done
    for dir in "${created[@]}"; do record "dir $dir"; done
}

copy_file() {
    make_dirs "$(dirname -- "$2")"
    cp -- "$1" "$2"
    record "file $(sha256_of "$2") $2"
}

copy_tree() {
    local inner
    make_dirs "$2"
    for inner in "$1"/**; do
        if [[ -d $inner ]]; then
            make_dirs "$2/${inner#"$1/"}"
        else
            copy_file "$inner" "$2/${inner#"$1/"}"
        fi
    done
}

# The desktop entry runs the program by its full path: ~/.local/bin is not on
# every desktop session's PATH. Quoted and escaped as the desktop entry
# format asks for Exec=, so that a home folder with spaces works.
write_desktop_entry() {
    local program=$bin_dir/quorvex-tonalith line
    program=${program//\\/\\\\}; program=${program//\"/\\\"}
    program=${program//\`/\\\`}; program=${program//\$/\\\$}
    program=${program//%/%%}
    program=${program//\\/\\\\}  # the file's own escaping of backslashes
    make_dirs "$(dirname -- "$2")"
    while IFS= read -r line || [[ -n $line ]]; do
        case $line in
            "Exec=quorvex-tonalith" | "Exec=quorvex-tonalith "*)
                line="Exec=\"$program\"${line#Exec=quorvex-tonalith}" ;;
        esac
        printf '%s\n' "$line"
    done < "$1" > "$2"
    record "file $(sha256_of "$2") $2"
}

# Removes what the manifest lists: files still as installed, then the folders
# it created if they are empty (deepest first), then the manifest itself.
remove_installed() {
    local line sum path dirs=() i
    while IFS= read -r line; do
        case $line in
            "dir "*) dirs+=("${line#dir }") ;;
            "file "*)
                line=${line#file }; sum=${line%% *}; path=${line#* }
                if [[ -f $path && ! -L $path && $(sha256_of "$path") == "$sum" ]]; then
                    rm -f -- "$path"
                elif [[ -e $path || -L $path ]]; then
                    echo "Kept $path: it was changed after it was installed."
                fi ;;
        esac
    done < "$manifest"
    rm -f -- "$manifest"
    for ((i = ${#dirs[@]} - 1; i >= 0; i--)); do
        if [[ -d ${dirs[i]} ]]; then rmdir --ignore-fail-on-non-empty -- "${dirs[i]}"; fi
    done
}

install_all() {
    local missing in_the_way=() i
    missing=$(missing_libraries)
    if [[ -n $missing ]]; then
        echo "Quorvex Tonalith cannot run on this system: these shared libraries are missing:" >&2
        echo "$missing" >&2
        echo "Install them with your distribution's package manager (see README.txt) and run ./install.sh again. Nothing was installed." >&2
        exit 1
    fi
    if [[ -f $manifest ]]; then read_manifest; fi
    for i in "${!targets[@]}"; do
        if [[ -e ${targets[i]} || -L ${targets[i]} ]] && ! owned "${targets[i]}"; then
            in_the_way+=("${targets[i]}")
        fi
    done
    if ((${#in_the_way[@]})); then
        echo "These are in the way and were not installed by install.sh (or were changed since):" >&2
        printf '  %s\n' "${in_the_way[@]}" >&2
        echo "Move them elsewhere and run ./install.sh again. Nothing was installed." >&2
        exit 1
    fi
    if [[ -f $manifest ]]; then
        echo "Replacing the earlier installation."
        remove_installed
    fi

    make_dirs "$manifest_dir"
    for i in "${!targets[@]}"; do
        "${placers[i]}" "$here/${sources[i]}" "${targets[i]}"
        echo "Installed ${targets[i]}"
    done
    case ":$PATH:" in
        *":$bin_dir:"*) ;;
        *) echo "Note: $bin_dir is not on your PATH; add it to run quorvex-tonalith and quorvex-render by name." ;;
    esac
}

uninstall_all() {
    if [[ ! -f $manifest ]]; then
        echo "Quorvex Tonalith is not installed for this user (no $manifest); nothing to remove."
        return
    fi
    remove_installed
    echo "Quorvex Tonalith is uninstalled. Your presets in ~/Documents/Quorvex Presets are kept."
}

case "${1-} $#" in
    " 0") install_all ;;
    "--uninstall 1") uninstall_all ;;
    "--help 1" | "-h 1") usage ;;
    *) usage >&2; exit 2 ;;
esac
