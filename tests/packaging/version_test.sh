#!/usr/bin/env bash
# One version everywhere: the project's version (given) is the one that qvx-flash
# reports, that the Debian changelog's newest entry carries, and that the AppStream
# data and the window's manual page name.
# Usage: version_test.sh VERSION QVX_FLASH SOURCE_DIR
set -uo pipefail
version=$1
flash=$2
source_dir=$3
failures=0
same() { # WHAT FOUND
    [[ $2 == "$version" ]] || { echo "FAIL: $1 says ${2:-nothing}, the project $version" >&2; failures=$((failures + 1)); }
}
same "qvx-flash --version" "$("$flash" --version | awk '{print $NF}')"
same "the Debian changelog" "$(sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$source_dir/packaging/changelog")"
same "the AppStream release" "$(grep -o '<release version="[^"]*"' "$source_dir/packaging/com.velkar.Bootloader.metainfo.xml" | head -n 1 | cut -d '"' -f 2)"
same "the manual page" "$(sed -n '1s/.*"Velkar Bootloader \([^"]*\)".*/\1/p' "$source_dir/packaging/qvx-bootloader.1")"
((failures == 0))
