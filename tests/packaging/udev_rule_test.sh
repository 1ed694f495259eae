#!/usr/bin/env bash
# Checks the controller's udev rule by parsing it: one rule, on tty devices, matching a
# USB product that begins with "QVX ", tagging the port for the seat's user and keeping
# ModemManager off it; numbered so that the seat rules (73) see the tag.
set -euo pipefail
rule_file=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

number=$(basename "$rule_file" | cut -d- -f1)
[[ $number =~ ^[0-9]+$ ]] && ((10#$number < 73)) || fail "file number $number is not below 73"

mapfile -t rules < <(grep -Ev '^[[:space:]]*(#|$)' "$rule_file")
((${#rules[@]} == 1)) || fail "expected one rule, found ${#rules[@]}"
rule=${rules[0]:-}

# Every key is KEY or KEY{attribute}, an operator, and a double-quoted value.
declare -A keys=()
rest=$rule
token='^[[:space:]]*([A-Z_]+(\{[A-Za-z0-9_]+\})?)(==|!=|\+=|:=|=)"([^"]*)"[[:space:]]*(,|$)'
while [[ -n ${rest//[[:space:]]/} ]]; do
    if [[ $rest =~ $token ]]; then
        keys["${BASH_REMATCH[1]}${BASH_REMATCH[3]}"]=${BASH_REMATCH[4]}
        rest=${rest:${#BASH_REMATCH[0]}}
    else
        fail "cannot parse: $rest"
        break
    fi
done

expect() {
    [[ ${keys[$1]+set} == set && ${keys[$1]} == "$2" ]] || fail "missing $1\"$2\""
}
expect 'SUBSYSTEM==' tty
expect 'ATTRS{product}==' 'QVX *'
expect 'TAG+=' uaccess
expect 'ENV{ID_MM_DEVICE_IGNORE}=' 1

# The product pattern, as udev matches it (a shell glob).
pattern=${keys['ATTRS{product}==']:-}
for product in "QVX Bootloader" "QVX "; do
    # shellcheck disable=SC2053
    [[ $product == $pattern ]] || fail "\"$product\" does not match"
done
for product in "QVXBootloader" "qvx Bootloader" "My QVX Bootloader" ""; do
    # shellcheck disable=SC2053
    [[ $product != $pattern ]] || fail "\"$product\" matches"
done

if ((failures)); then
    echo "udev rule: $failures check(s) failed" >&2
    exit 1
fi
echo "udev rule: all checks passed"
