#!/bin/sh
# Stands in for a test program whose cases have no readable name, so that the
# name check is seen to fail on each kind: a listing as GoogleTest prints it,
# with CASE_FAULT choosing the fault. It takes --gtest_list_tests and
# ignores it, as it lists whatever it is asked.
#   CASE_FAULT=numbered   cases named only by their number
#   CASE_FAULT=bytes      named cases whose parameter prints as its bytes
case "${CASE_FAULT:-}" in
numbered)
    cat <<'LISTING'
Rates/SerialPortLine.
  ConfiguresTheLineAsAsked/0  # GetParam() = Baud 9600 Parity 0 Bits 8 Stop 0 Mode 0
  ConfiguresTheLineAsAsked/1  # GetParam() = Baud 19200 Parity 0 Bits 8 Stop 0 Mode 0
LISTING
    ;;
bytes)
    cat <<'LISTING'
Rates/SerialPortLine.
  ConfiguresTheLineAsAsked/Baud_9600  # GetParam() = 20-byte object <80-25 00-00 00-00 00-00 08-00 00-00 00-00 00-00 00-00 00-00>
LISTING
    ;;
*)
    echo "usage: CASE_FAULT=numbered|bytes $0 --gtest_list_tests" >&2
    exit 2
    ;;
esac
