# A network of our own for DNS-SD tests, sourced by bash (needs root):
# a bridge, one browsing namespace with its own system bus and avahi-daemon,
# and announcer namespaces, each with its own avahi-daemon announcing
# `_pdl-datastream._tcp` on port 9100 and a test printer listening there.
# Nothing is ever started in the machine's own namespace, and every
# namespace has a private /run, so no daemon meets the machine's own.
#
#   bed_require_namespaces      exits 77 (a skip) with "skipped: cannot make
#                               network namespaces: REASON" where it cannot
#   bed_start                   the bridge; a trap tears everything down
#   bed_browser [--no-avahi]    the browsing namespace (10.77.X.1), with a
#                               system bus and, unless told, avahi-daemon
#   bed_announcer ID HOST INSTANCE [TXT...]
#                               an announcer (ID 2..199, address 10.77.X.ID)
#                               named HOST.local, announcing INSTANCE with
#                               the TXT records given ("key=value")
#   bed_sim ID [SIM-ARGS...]    a test printer listening on port 9100 of
#                               every address of that announcer's namespace,
#                               judging in JSON and recording what it receives
#   bed_move_address FROM TO    the address of announcer FROM moved to
#                               announcer TO (and its test printer)
#   bed_in_browser CMD...       CMD inside the browsing namespace, where the
#                               bus the client finds is the namespace's own
#   bed_wait_announced N [S]    polls until N instances are resolved with an
#                               IPv4 and an IPv6 answer each (at most S
#                               seconds, default 30)
#   bed_connections ID          how many connections announcer ID's test
#                               printer has accepted (its own report)
#   bed_sim_output ID           what that test printer judged (JSON lines)
#   bed_sim_received ID         the bytes it has received
#   bed_address ID              10.77.X.ID
#
# Names carry a per-run suffix, so two runs, or the remains of one killed
# outright, never meet. Sourcing scripts keep `set -euo pipefail`.

BED_SIM=${BED_SIM:-quav-printer-sim}
BED_SERVICE_TYPE=_pdl-datastream._tcp
BED_PORT=9100

bed_require_namespaces() {
  local why probe="qprobe$$"
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: cannot make network namespaces: not root"
    exit 77
  fi
  for tool in ip nsenter unshare avahi-daemon avahi-browse dbus-daemon; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: cannot make network namespaces: $tool is not installed (scripts/install-deps.sh netns)"
      exit 77
    fi
  done
  if ! why=$(ip netns add "$probe" 2>&1); then
    echo "skipped: cannot make network namespaces: ${why:-ip netns add failed}"
    exit 77
  fi
  ip netns del "$probe"
}

# Holder processes keep each namespace's mount namespace (its private /run)
# alive; their pids are what bed_in_browser enters.
declare -A _bed_holder=() _bed_address_of=() _bed_sim_pid=() _bed_host_of=()
_bed_namespaces=()

bed_start() {
  _bed_suffix=$(printf '%04x%02x' $$ $((RANDOM % 256)))
  _bed_suffix=${_bed_suffix: -6}
  _bed_dir=$(mktemp -d "${TMPDIR:-/tmp}/quav-bed.XXXXXX")
  # Any X will do: the range exists only on this run's bridge.
  _bed_net=10.77.$((RANDOM % 250 + 1))
  _bed_bridge=qbr$_bed_suffix
  trap bed_teardown EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  ip link add "$_bed_bridge" type bridge
  # The machine's side takes no part: no address, no IPv6 of its own.
  _bed_quiet_link "$_bed_bridge"
  ip link set "$_bed_bridge" up
}

_bed_quiet_link() {
  sysctl -q -w "net.ipv6.conf.$1.disable_ipv6=1" >/dev/null 2>&1 || true
}

bed_teardown() {
  local status=$? ns pid
  trap - EXIT
  disown -a 2>/dev/null || true
  for ns in "${_bed_namespaces[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
  done
  for ns in "${_bed_namespaces[@]}"; do
    # A namespace whose last process is gone deletes cleanly; give the
    # kernel a moment to reap them first.
    for _ in $(seq 50); do [ -z "$(ip netns pids "$ns" 2>/dev/null)" ] && break; sleep 0.05; done
    ip netns del "$ns" 2>/dev/null || true
  done
  # Deleting a namespace deletes its veth ends, and with them the peers.
  if [ -n "${_bed_bridge:-}" ]; then ip link del "$_bed_bridge" 2>/dev/null || true; fi
  if [ -n "${_bed_dir:-}" ]; then rm -rf "$_bed_dir"; fi
  exit "$status"
}

bed_address() { echo "$_bed_net.$1"; }

_bed_host() { echo "${_bed_host_of[$1]}"; }

_bed_ns() { echo "q$1-$_bed_suffix"; }

# A namespace on the bridge with interface e0 at 10.77.X.ID.
_bed_namespace() {
  local id=$1 ns veth
  ns=$(_bed_ns "$id")
  veth=qv$id$_bed_suffix
  ip netns add "$ns"
  _bed_namespaces+=("$ns")
  ip link add "$veth" type veth peer name e0 netns "$ns"
  _bed_quiet_link "$veth"
  ip link set "$veth" master "$_bed_bridge" up
  # Duplicate detection would hold the link-local address back for a second
  # or two, on a link where nothing can clash.
  ip netns exec "$ns" sysctl -q -w net.ipv6.conf.e0.accept_dad=0 net.ipv6.conf.default.accept_dad=0
  ip -n "$ns" link set lo up
  ip -n "$ns" link set e0 up
  ip -n "$ns" addr add "$(bed_address "$id")/24" dev e0
  _bed_address_of[$id]=$(bed_address "$id")
}

_bed_avahi_conf() {
  local file=$1 dbus=$2 host=$3
  cat >"$file" <<EOF
[server]
host-name=$host
domain-name=local
use-ipv4=yes
use-ipv6=yes
allow-interfaces=e0
enable-dbus=$dbus
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
publish-addresses=yes
[reflector]
[rlimits]
EOF
}

# A system bus with no services to start: nothing may come up by activation,
# so "no avahi-daemon" stays true.
_bed_dbus_conf() {
  cat >"$1" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
}

# Starts SCRIPT under a private mount namespace (a tmpfs over /run) in
# namespace ID and waits for its holder pid.
_bed_hold() {
  local id=$1 script=$2 ns pidfile
  ns=$(_bed_ns "$id")
  pidfile=$_bed_dir/holder-$id.pid
  ip netns exec "$ns" unshare --mount --propagation private sh -c "
    set -e
    mount -t tmpfs tmpfs /run
    mkdir -p /run/dbus /run/avahi-daemon
    $script
    echo \$\$ >'$pidfile'
    exec sleep infinity" >"$_bed_dir/holder-$id.log" 2>&1 &
  disown
  for _ in $(seq 200); do
    [ -s "$pidfile" ] && break
    if ! kill -0 $! 2>/dev/null; then break; fi
    sleep 0.05
  done
  if [ ! -s "$pidfile" ]; then
    echo "bed: namespace $ns did not come up:" >&2
    cat "$_bed_dir/holder-$id.log" >&2
    return 1
  fi
  _bed_holder[$id]=$(cat "$pidfile")
}

# avahi-daemon in the foreground of its namespace, so that what it says
# lands in a log of ours rather than in the machine's syslog.
_bed_avahi_command() {
  echo "avahi-daemon -f '$_bed_dir/avahi-$1.conf' --no-chroot --no-drop-root --no-rlimits >'$_bed_dir/avahi-$1.log' 2>&1 &"
}

bed_browser() {
  local avahi=yes
  [ "${1:-}" = --no-avahi ] && avahi=no
  _bed_namespace 1
  _bed_dbus_conf "$_bed_dir/bus.conf"
  _bed_avahi_conf "$_bed_dir/avahi-1.conf" yes "browser-$_bed_suffix"
  local start_avahi=""
  [ "$avahi" = yes ] && start_avahi=$(_bed_avahi_command 1)
  _bed_hold 1 "dbus-daemon --config-file='$_bed_dir/bus.conf' --fork --nopidfile
    $start_avahi"
  if [ "$avahi" = yes ]; then
    # Until the daemon owns its name on the bus, a client would be told
    # there is none.
    for _ in $(seq 200); do
      bed_in_browser avahi-browse -at -k >/dev/null 2>&1 && return 0
      sleep 0.05
    done
    echo "bed: avahi-daemon in the browsing namespace did not answer" >&2
    return 1
  fi
}

_bed_xml() {
  local s=$1
  # Quoted, or bash 5.2 would read & in the replacement as the match.
  s=${s//'&'/'&amp;'}
  s=${s//'<'/'&lt;'}
  s=${s//'>'/'&gt;'}
  s=${s//'"'/'&quot;'}
  printf '%s' "$s"
}

bed_announcer() {
  local id=$1 host=$2 instance=$3
  shift 3
  _bed_namespace "$id"
  local services=$_bed_dir/services-$id txt=""
  mkdir -p "$services"
  for record in "$@"; do txt+="    <txt-record>$(_bed_xml "$record")</txt-record>
"; done
  cat >"$services/printer.service" <<EOF
<?xml version="1.0" standalone='no'?>
<!DOCTYPE service-group SYSTEM "avahi-service.dtd">
<service-group>
  <name>$(_bed_xml "$instance")</name>
  <service>
    <type>$BED_SERVICE_TYPE</type>
    <port>$BED_PORT</port>
$txt  </service>
</service-group>
EOF
  _bed_host_of[$id]=$host
  _bed_avahi_conf "$_bed_dir/avahi-$id.conf" no "$host"
  _bed_hold "$id" "mount --bind '$services' /etc/avahi/services
    $(_bed_avahi_command "$id")"
}

bed_sim() {
  local id=$1
  shift
  local out=$_bed_dir/sim-$id
  : >"$out.stderr"
  # On every address of its namespace, IPv4 and IPv6 alike, as a printer
  # answers on each address it announces; they are only its announcer's.
  ip netns exec "$(_bed_ns "$id")" "$BED_SIM" --listen "[::]:$BED_PORT" --json \
    --record "$out.record" "$@" >"$out.stdout" 2>>"$out.stderr" &
  _bed_sim_pid[$id]=$!
  for _ in $(seq 200); do
    grep -q "printer ready" "$out.stderr" && return 0
    kill -0 "${_bed_sim_pid[$id]}" 2>/dev/null || break
    sleep 0.05
  done
  echo "bed: the test printer of announcer $id did not start:" >&2
  cat "$out.stderr" >&2
  return 1
}

bed_connections() {
  grep -c "quav-printer-sim: connection from" "$_bed_dir/sim-$1.stderr" 2>/dev/null || true
}

# One JSON object per item it judged.
bed_sim_output() { cat "$_bed_dir/sim-$1.stdout" 2>/dev/null || true; }

# The bytes it has received, over all its connections.
bed_sim_received() { stat -c %s "$_bed_dir/sim-$1.record" 2>/dev/null || echo 0; }

# As a DHCP server does when a lease runs out: the address FROM held now
# belongs to announcer TO, whose avahi-daemon announces it under TO's own name
# and TXT records, and whose test printer answers on it; FROM gets a new
# address, 10.77.X.(FROM+100). Returns once the browsing daemon resolves both
# anew.
bed_move_address() {
  local from=$1 to=$2 address=${_bed_address_of[$1]} renewed ns
  renewed=$(bed_address $(($1 + 100)))
  ip -n "$(_bed_ns "$from")" addr del "$address/24" dev e0
  ip -n "$(_bed_ns "$from")" addr add "$renewed/24" dev e0
  ip -n "$(_bed_ns "$to")" addr del "${_bed_address_of[$to]}/24" dev e0
  ip -n "$(_bed_ns "$to")" addr add "$address/24" dev e0
  _bed_address_of[$to]=$address
  _bed_address_of[$from]=$renewed
  # A host taking an address announces it (gratuitous ARP) and its
  # neighbours forget the old owner; without that they would knock at the
  # old one's door for seconds.
  for ns in "${_bed_namespaces[@]}"; do ip -n "$ns" neigh flush dev e0; done
  local start=$SECONDS answers
  while :; do
    answers=$(bed_resolved | awk -F';' '$3 == "IPv4" { print $7 ";" $8 }' | sort -u)
    if grep -qx "$(_bed_host "$to").local;$address" <<<"$answers" &&
      grep -qx "$(_bed_host "$from").local;$renewed" <<<"$answers" &&
      ! grep -q "^$(_bed_host "$from").local;$address\$" <<<"$answers"; then
      return 0
    fi
    if [ $((SECONDS - start)) -ge 30 ]; then
      echo "bed: the move of $address from announcer $from to $to was not seen in 30 s; answers:" >&2
      echo "$answers" >&2
      return 1
    fi
    sleep 0.2
  done
}

bed_in_browser() {
  # The mount namespace is the machine's tree but for /run: the same working
  # folder is there.
  nsenter -t "${_bed_holder[1]}" -n -m --wd="$PWD" env DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket "$@"
}

# Resolved answers seen by the browsing daemon, as avahi-browse -p lists
# them: "=;IFACE;PROTO;NAME;TYPE;DOMAIN;HOST;ADDRESS;PORT;TXT".
bed_resolved() {
  bed_in_browser avahi-browse -rpt -k "$BED_SERVICE_TYPE" 2>/dev/null | grep '^=' || true
}

bed_wait_announced() {
  local want=$1 limit=${2:-30} start=$SECONDS answers
  while :; do
    answers=$(bed_resolved)
    local both
    both=$(awk -F';' '{ seen[$4 ";" $3] = 1 } END {
      for (k in seen) { split(k, p, ";"); if (p[2] == "IPv4" && ((p[1] ";IPv6") in seen)) n++ }
      print n + 0 }' <<<"$answers")
    [ "$both" -ge "$want" ] && return 0
    if [ $((SECONDS - start)) -ge "$limit" ]; then
      echo "bed: $both of $want instances announced on IPv4 and IPv6 after ${limit} s; answers seen:" >&2
      echo "$answers" >&2
      return 1
    fi
    sleep 0.2
  done
}
