#!/usr/bin/env bash
# The stations' alerting rules: well formed (promtool check rules), and each alert fires
# when it should and not before (promtool test rules). Installs promtool (Debian's
# prometheus) when it is missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source scripts/packages.sh
command -v promtool >/dev/null || install_missing_packages "${alert_rules_test_packages[@]}"
promtool check rules packaging/qvx-station-alerts.yml
promtool test rules tests/packaging/qvx-station-alerts-test.yml
