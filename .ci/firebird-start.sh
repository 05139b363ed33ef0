#!/usr/bin/env bash
# Starts a private Firebird 3 server on loopback for the tests: its own root
# folder (configuration, security database, lock files) under a temporary
# folder, a free port, and a SYSDBA password made up for this run. The Debian
# service, if any, is left alone.
# Prints the environment for the tests as "export NAME=value" lines; the server
# keeps running until .ci/firebird-stop.sh is given the same folder.
set -euo pipefail

FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
FB_SERVER=/usr/sbin/firebird
[ -x "$FB_SERVER" ] || { echo "firebird-start: $FB_SERVER missing" >&2; exit 1; }

root=$(mktemp -d /tmp/kvorix-fb.XXXXXX)
chmod 755 "$root"
mkdir -p "$root/lock" "$root/tmp" "$root/data"
for f in plugins intl UDF lib firebird.msg include; do
  if [ -e "$FB_LIB/$f" ]; then ln -s "$FB_LIB/$f" "$root/$f"; fi
done

# A free port: a random one nobody answers on.
port=""
for _ in $(seq 1 100); do
  candidate=$(( 20000 + RANDOM % 40000 ))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "firebird-start: no free port" >&2; exit 1; }
password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')

cat > "$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
DatabaseAccess = Restrict $root/data
UdfAccess = None
ServerMode = Super
CONF
printf 'security.db = %s/security3.fdb\n{\n\tRemoteAccess = false\n}\n' "$root" > "$root/databases.conf"
: > "$root/plugins.conf"

export FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root/tmp"
# The security database is made in embedded mode (no password is checked
# there), then SYSDBA gets this run's password.
isql-fb -q -user SYSDBA >/dev/null <<SQL
create database '$root/security3.fdb';
input '/usr/share/firebird/3.0/security.sql';
commit;
create or alter user SYSDBA password '$password' using plugin Srp;
commit;
SQL

"$FB_SERVER" >"$root/server.log" 2>&1 &
echo $! > "$root/server.pid"

for _ in $(seq 1 50); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.1
done
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "firebird-start: server did not start" >&2; cat "$root/server.log" >&2; exit 1; }

echo "export KVORIX_FB_ROOT=$root"
echo "export KVORIX_FB_HOST=127.0.0.1"
echo "export KVORIX_FB_PORT=$port"
echo "export KVORIX_FB_USER=SYSDBA"
echo "export KVORIX_FB_PASSWORD=$password"
echo "export KVORIX_FB_DATA=$root/data"
