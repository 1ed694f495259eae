# Well-formed Intel HEX data records for the scripts' test files (the loader refuses a
# file whose ':' records are not whole). Sourced.

# Prints $1 data records of 16 bytes, every one different, at consecutive addresses from
# 0 (wrapping at 64 KiB).
intel_hex_data() {
    awk -v n="$1" 'BEGIN {
        for (i = 0; i < n; i++) {
            address = (i * 16) % 65536
            line = sprintf(":10%04X00", address)
            sum = 16 + int(address / 256) + address % 256
            for (k = 0; k < 16; k++) {
                byte = (i * 7 + k * 13) % 256
                line = line sprintf("%02X", byte)
                sum += byte
            }
            print line sprintf("%02X", (256 - sum % 256) % 256)
        }
    }'
}
