# Sourced by the benchmarks that time lftp. lftp_timed <session set-up> <command>: runs lftp with the
# set-up (open, login, a first listing: not timed), then times <command> inside the same session and
# prints its seconds. Needs $work (a scratch folder) and log().
lftp_timed() {
  rm -f "$work/t0" "$work/t1"
  lftp -c "set net:max-retries 1; set cmd:fail-exit yes; $1
!date +%s.%N >$work/t0
$2
!date +%s.%N >$work/t1" >/dev/null 2>"$work/lftp.err" || {
    log "lftp $2 failed:"
    head -5 "$work/lftp.err" >&2
    return 1
  }
  awk -v t0="$(cat "$work/t0")" -v t1="$(cat "$work/t1")" 'BEGIN { printf "%.4f\n", t1 - t0 }'
}
