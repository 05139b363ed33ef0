#!/usr/bin/env bash
# Starts a private Dovecot POP3 server on loopback for the mailbox tests: its own
# folder (configuration, state, logs, mail homes) under a temporary folder, free
# ports for POP3 and POP3S (a certificate made for this run), and a password
# made up for this run. Any user name logs in with that password; its mailbox is
# the maildir <home>/<user>/Maildir, which the tests fill. The Debian service,
# if any, is left alone.
# Prints the environment for the tests as "export NAME=value" lines; the server
# keeps running until .ci/dovecot-stop.sh is given the same folder.
set -euo pipefail

DOVECOT=/usr/sbin/dovecot
[ -x "$DOVECOT" ] || { echo "dovecot-start: $DOVECOT missing" >&2; exit 1; }

root=$(mktemp -d /tmp/kvorix-pop3.XXXXXX)
chmod 755 "$root"
mkdir -p "$root/run" "$root/state" "$root/home"

free_port() {
  local candidate
  for _ in $(seq 1 100); do
    candidate=$(( 20000 + RANDOM % 40000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then echo "$candidate"; return 0; fi
  done
  return 1
}
password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')

# The mail processes may not run as root: as root the mail homes belong to
# Debian's dovecot user, otherwise everything runs as the caller.
if [ "$(id -u)" -eq 0 ]; then
  internal_user=dovecot internal_group=dovecot login_user=dovenull mail_user=dovecot
else
  internal_user=$(id -un) internal_group=$(id -gn) login_user=$(id -un) mail_user=$(id -un)
fi
mail_uid=$(id -u "$mail_user") mail_gid=$(id -g "$mail_user")
chown "$mail_uid:$mail_gid" "$root/home"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$root/key.pem" -out "$root/cert.pem" 2>/dev/null
chmod 600 "$root/key.pem"

write_config() {
cat > "$root/dovecot.conf" <<CONF
base_dir = $root/run
state_dir = $root/state
log_path = $root/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = yes
ssl_cert = <$root/cert.pem
ssl_key = <$root/key.pem
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
login_trusted_networks = 127.0.0.0/8
first_valid_uid = 1
default_internal_user = $internal_user
default_internal_group = $internal_group
default_login_user = $login_user
mail_location = maildir:~/Maildir
passdb {
  driver = static
  args = password=$password
}
userdb {
  driver = static
  args = uid=$mail_uid gid=$mail_gid home=$root/home/%u
}
# No delay after a failed login: the tests try a wrong password on purpose.
# No chroot: without root there is none to be had.
service anvil {
  chroot =
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
# Processes started ahead and reused, so that a test's login does not wait for them.
service pop3 {
  service_count = 0
  process_min_avail = 2
  process_limit = 50
}
service pop3-login {
  chroot =
  service_count = 0
  process_min_avail = 1
  inet_listener pop3 {
    address = 127.0.0.1
    port = $port
  }
  inet_listener pop3s {
    address = 127.0.0.1
    port = $tls_port
    ssl = yes
  }
}
CONF
}

# A port found free may still be taken by the time the server binds it: try
# other ports then.
started=""
for _ in 1 2 3 4 5; do
  port=$(free_port) || break
  tls_port=$(free_port) || break
  [ "$tls_port" != "$port" ] || continue
  write_config
  if "$DOVECOT" -c "$root/dovecot.conf" 2>>"$root/start.log"; then
    for _ in $(seq 1 50); do
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then started=yes; break; fi
      sleep 0.1
    done
    [ -n "$started" ] && break
    [ -f "$root/run/master.pid" ] && kill "$(cat "$root/run/master.pid")" 2>/dev/null
    sleep 0.5
  fi
done
if [ -z "$started" ]; then
  echo "dovecot-start: server did not start" >&2
  cat "$root/start.log" "$root/dovecot.log" >&2 2>/dev/null
  rm -rf "$root"
  exit 1
fi
echo "export KVORIX_POP3_ROOT=$root"
echo "export KVORIX_POP3_HOST=127.0.0.1"
echo "export KVORIX_POP3_PORT=$port"
echo "export KVORIX_POP3S_PORT=$tls_port"
echo "export KVORIX_POP3_PASSWORD=$password"
echo "export KVORIX_POP3_HOMES=$root/home"
echo "export KVORIX_POP3_CA=$root/cert.pem"
