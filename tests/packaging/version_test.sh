#!/usr/bin/env bash
# One version everywhere: the project's version (given) is the one that qvx-flash
# reports, that the Debian changelog's newest entry carries, and that each window's
# AppStream data and manual page name.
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
for application in Bootloader Station; do
    same "the $application AppStream release" "$(grep -o '<release version="[^"]*"' "$source_dir/packaging/com.velkar.$application.metainfo.xml" | head -n 1 | cut -d '"' -f 2)"
done
for page in "qvx-bootloader Bootloader" "qvx-station Station"; do
    same "the ${page% *} manual page" "$(sed -n "1s/.*\"Velkar ${page#* } \([^\"]*\)\".*/\1/p" "$source_dir/packaging/${page% *}.1")"
done
((failures == 0))
