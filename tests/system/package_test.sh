#!/usr/bin/env bash
# Builds the Debian packages (scripts/package) and checks them as a user and
# as Debian would: each package unpacked alone into a temporary root runs
# `--version` there without a display; dependencies come from the linked
# libraries; the desktop entry, the AppStream data and lintian find no error;
# the client carries its packaged-install marker and the server its unit.
#
#   package_test.sh SOURCE_DIR BUILD_DIR
# Exit 77 (skipped) when the Debian tools are missing outside CI.
set -u
SRC=${1:?usage: package_test.sh SOURCE_DIR BUILD_DIR}
BUILD=${2:?usage: package_test.sh SOURCE_DIR BUILD_DIR}

for tool in dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    [ "${CI:-}" = true ] && { echo "FAIL: $tool is missing (scripts/install-deps installs it)"; exit 1; }
    echo "skipped: needs $tool (scripts/install-deps installs it)"; exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

BUILD_DIR=$BUILD "$SRC/scripts/package" >"$work/package.log" 2>&1 || { cat "$work/package.log"; echo "FAIL: scripts/package"; exit 1; }
client_deb=$(ls "$BUILD"/packages/tarvo_*.deb 2>/dev/null | head -n 1)
server_deb=$(ls "$BUILD"/packages/tarvo-server_*.deb 2>/dev/null | head -n 1)
[ -f "$client_deb" ] && [ -f "$server_deb" ] || { ls -l "$BUILD/packages"; echo "FAIL: both packages must be built"; exit 1; }
version=$(dpkg-deb -f "$client_deb" Version)

# ---- Each package alone in a temporary root, run from there -----------------
dpkg-deb -x "$client_deb" "$work/client" || fail "unpack $client_deb"
dpkg-deb -x "$server_deb" "$work/server" || fail "unpack $server_deb"
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" XDG_DATA_HOME="$work/home/data")

out=$("${nodisplay[@]}" "$work/client/usr/bin/tarvo" --version 2>&1); rc=$?
[ $rc -eq 0 ] && [ "$out" = "tarvo $version" ] && ok "tarvo --version: $out" || fail "tarvo --version gave '$out' (exit $rc)"
out=$("${nodisplay[@]}" "$work/client/usr/bin/tarvo" --help 2>&1); rc=$?
[ $rc -eq 0 ] && grep -q -- "--home DIR" <<<"$out" && ok "tarvo --help" || fail "tarvo --help (exit $rc): $out"
out=$("${nodisplay[@]}" "$work/client/usr/bin/tarvo" --no-such-flag 2>&1 >/dev/null); rc=$?
[ $rc -eq 2 ] && grep -q "unknown option '--no-such-flag'" <<<"$out" && ok "unknown flag: exit 2, '$out'" \
  || fail "an unknown flag must give exit 2 and say so (exit $rc): $out"
[ ! -e "$work/home" ] || fail "tarvo --version/--help must not create the member's directory"

out=$("$work/server/usr/bin/tarvo-server" --version 2>&1); rc=$?
[ $rc -eq 0 ] && grep -qF "$version" <<<"$out" && ok "tarvo-server --version: $out" || fail "tarvo-server --version gave '$out' (exit $rc)"

# ---- Dependencies from the linked libraries --------------------------------
client_depends=$(dpkg-deb -f "$client_deb" Depends)
server_depends=$(dpkg-deb -f "$server_deb" Depends)
for lib in libqt6widgets6 libqt6multimedia6 libcurl4 libsqlite3-0 libc6; do
  grep -q "$lib" <<<"$client_depends" || fail "tarvo does not depend on $lib: $client_depends"
done
for lib in libsqlite3-0 libsodium23 libc6 adduser; do
  grep -q "$lib" <<<"$server_depends" || fail "tarvo-server does not depend on $lib: $server_depends"
done
grep -q -i qt <<<"$server_depends" && fail "tarvo-server must not pull in Qt: $server_depends"

# ---- Contents --------------------------------------------------------------
c=$work/client/usr/share
for f in "$c/tarvo/packaged" "$c/applications/com.tarvo.tarvo.desktop" "$c/metainfo/com.tarvo.tarvo.metainfo.xml" \
         "$c/icons/hicolor/scalable/apps/tarvo.svg" "$c/doc/tarvo/copyright" "$c/doc/tarvo/changelog.gz" \
         "$c/man/man1/tarvo.1.gz" "$work/client/etc/tarvo/deploy.ini"; do
  [ -f "$f" ] || fail "tarvo lacks ${f#$work/client}"
done
for size in 16 22 24 32 48 64 128 256; do
  f=$c/icons/hicolor/${size}x${size}/apps/tarvo.png
  [ -f "$f" ] || { fail "tarvo lacks the ${size}px icon"; continue; }
  # PNG width and height, big-endian at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$f" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}px icon is $dims"
done
dpkg-deb -I "$client_deb" conffiles | grep -qx /etc/tarvo/deploy.ini || fail "/etc/tarvo/deploy.ini is not a conffile"
dpkg-deb -I "$server_deb" conffiles | grep -qx /etc/tarvo-server/tarvo-server.conf || fail "tarvo-server.conf is not a conffile"
for bin in "$work/client/usr/bin/tarvo" "$work/server/usr/bin/tarvo-server"; do
  readelf -S "$bin" | grep -q '\.debug_info' && fail "${bin##*/} is not stripped"
done

unit=$work/server/usr/lib/systemd/system/tarvo-server.service
if [ -f "$unit" ]; then
  exec_bin=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
  [ -x "$work/server$exec_bin" ] || fail "the unit starts $exec_bin, which the package does not ship"
  env_file=$(sed -n 's/^EnvironmentFile=-\{0,1\}//p' "$unit")
  [ -f "$work/server$env_file" ] || fail "the unit reads $env_file, which the package does not ship"
  grep -q '^TARVO_SERVER_FLAGS=.*--db /var/lib/tarvo-server/' "$work/server$env_file" || fail "the default flags keep the database elsewhere"
  grep -qx 'User=tarvo-server' "$unit" || fail "the unit does not run as its own user"
  grep -qx 'StateDirectory=tarvo-server' "$unit" || fail "the unit has no state directory"
  dpkg-deb -I "$server_deb" postinst | grep -q 'adduser --system' || fail "postinst does not create the service's user"
else
  fail "tarvo-server lacks its systemd unit"
fi

# ---- What the desktop and Debian check -------------------------------------
desktop-file-validate "$c/applications/com.tarvo.tarvo.desktop" && ok "desktop-file-validate" || fail "desktop-file-validate"
appstreamcli validate --no-net "$c/metainfo/com.tarvo.tarvo.metainfo.xml" >"$work/appstream.log" 2>&1 \
  && ok "appstreamcli validate" || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
lintian --fail-on error "$client_deb" "$server_deb" >"$work/lintian.log" 2>&1; rc=$?
sed 's/^/  lintian: /' "$work/lintian.log"
if [ $rc -ne 0 ] || grep -q '^E:' "$work/lintian.log"; then fail "lintian reports errors"; else ok "lintian: no errors"; fi

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "packages ok: $(basename "$client_deb") $(basename "$server_deb")"
