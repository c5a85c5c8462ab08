#!/usr/bin/env bash
# Times LOOP16 on QEMU's TCG (a boot sector) and on DOSBox's dynamic core (a .COM
# program, headless) by the slope between two round counts, so that start-up drops out:
# instructions per second = (rounds_big - rounds_small) * (16 * 50000 + 8) /
# (median_big - median_small). Needs nasm, hyperfine, qemu-system-x86 and dosbox (not
# installed by the project's setup). Pinned to one core: CORE (default 13).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
core=${CORE:-13}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/dosbox.conf" <<'EOF'
[sdl]
output=surface
[cpu]
core=dynamic
cputype=386
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[dos]
xms=false
ems=false
umb=false
EOF
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# peer small big: medians of `runs` runs at each round count, then the slope.
time_peer() {
  local peer=$1 small=$2 big=$3
  for data in P R; do
    local define=()
    [ "$data" = R ] && define=(-DRANDOM)
    local medians=()
    for rounds in "$small" "$big"; do
      local program command
      if [ "$peer" = qemu ]; then
        program=$work/loop$rounds$data.img
        nasm -f bin -I"$here/../" "${define[@]}" -DOUTER="$rounds" -o "$program" "$here/loop16_peer.asm"
        command="qemu-system-i386 -accel tcg -display none -nodefaults -drive file=$program,format=raw,index=0,media=disk -device isa-debug-exit,iobase=0xf4,iosize=0x04"
      else
        program=$work/L${rounds}${data}.COM
        nasm -f bin -I"$here/../" -DCOM "${define[@]}" -DOUTER="$rounds" -o "$program" "$here/loop16_peer.asm"
        command="dosbox -conf $work/dosbox.conf $program -exit"
      fi
      taskset -c "$core" hyperfine -N -i --warmup 1 --runs "$runs" --export-json "$work/t.json" "$command" >/dev/null 2>&1
      medians+=("$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/t.json")")
    done
    python3 - "$peer" "$data" "$small" "$big" "${medians[@]}" <<'EOF'
import sys
peer, data, small, big, t_small, t_big = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
instructions = (big - small) * (16 * 50000 + 8)
print(f"{peer:6s} {data}: {small} rounds {t_small:.3f} s, {big} rounds {t_big:.3f} s: {instructions / (t_big - t_small) / 1e6:.0f} M instructions/s")
EOF
  done
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
time_peer qemu "${QEMU_SMALL:-100}" "${QEMU_BIG:-1100}"
time_peer dosbox "${DOSBOX_SMALL:-1000}" "${DOSBOX_BIG:-3000}"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
