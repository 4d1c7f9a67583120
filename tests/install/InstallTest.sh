#!/usr/bin/env bash
# InstallTest.sh BUILD_DIR SOURCE_DIR VERSION
# Installs an already built tree into a temporary prefix and checks what lands
# there, then builds the Debian package and checks its control data and contents.
# Installing the package into the system with dpkg happens only as root and when
# CI=true or QUILLO_TEST_DPKG=1, and the package is removed again afterwards.
set -uo pipefail
build=$1
source=$2
version=$3

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }
skip() { echo "SKIP: $*"; }
# check "what passed" "what failed" command...
check() { local ok=$1 bad=$2; shift 2; if "$@"; then pass "$ok"; else fail "$bad"; fi; }
check_file() { if [ -f "$1" ]; then pass "${1#"$work"/}"; else fail "missing ${1#"$work"/}"; fi; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillo-install.XXXXXX")
dpkg_installed=0
cleanup() {
  if [ $dpkg_installed -eq 1 ]; then
    dpkg -r quillo >/dev/null 2>&1 || echo "could not remove the quillo package"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- cmake --install into a temporary prefix ------------------------------------
prefix=$work/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

for exe in quillo quillo-cli; do
  if [ -x "$prefix/bin/$exe" ]; then pass "bin/$exe"; else fail "bin/$exe is missing or not executable"; fi
  # An installed program must not load libraries from the build tree.
  if readelf -d "$prefix/bin/$exe" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "bin/$exe keeps a run path into the build tree"
  fi
done

# The ICMP helper lies outside the PATH and loads neither Qt nor libcurl: it runs with
# cap_net_raw, so it stays small.
helper=$prefix/libexec/quillo/quillo-icmp-helper
if [ -x "$helper" ]; then pass "libexec/quillo/quillo-icmp-helper"; else fail "libexec/quillo/quillo-icmp-helper is missing or not executable"; fi
helper_needs=$(readelf -d "$helper" 2>/dev/null | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')
check "the helper links only $helper_needs" "the helper links $helper_needs" \
  test -n "$helper_needs" -a -z "$(grep -oiE 'libQt[^ ]*|libcurl[^ ]*' <<<"$helper_needs")"
if readelf -d "$helper" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
  fail "the helper keeps a run path into the build tree"
fi

desktop=$prefix/share/applications/quillo.desktop
metainfo=$prefix/share/metainfo/com.example.Quillo.metainfo.xml
check_file "$desktop"
check_file "$metainfo"
check_file "$prefix/share/icons/hicolor/scalable/apps/quillo.svg"
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/quillo.png
  # The theme folder promises a size; the picture must have it.
  if file "$png" 2>/dev/null | grep -q "PNG image data, $size x $size"; then
    pass "icon ${size}x${size}"
  else
    fail "icon ${size}x${size}: $(file "$png" 2>&1)"
  fi
done

# The desktop entry must start a program and show an icon that the prefix holds,
# and the metainfo must name the desktop entry that is installed.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
check "Exec=$exec_name is installed" "Exec=$exec_name is not in bin/" test -n "$exec_name" -a -x "$prefix/bin/$exec_name"
check "Icon=$icon_name is installed" "Icon=$icon_name has no icon file" test -f "$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
check "metainfo launches $launchable" "metainfo launches \"$launchable\", not $(basename "$desktop")" test "$launchable" = "$(basename "$desktop")"

if command -v desktop-file-validate >/dev/null; then
  if desktop-file-validate "$desktop"; then pass "desktop-file-validate"; else fail "desktop-file-validate"; fi
else
  skip "desktop-file-validate is not installed (desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
  if appstreamcli validate --no-net "$metainfo"; then pass "appstreamcli validate"; else fail "appstreamcli validate"; fi
else
  skip "appstreamcli is not installed (appstream)"
fi

for page in quillo quillo-cli; do
  man_page=$prefix/share/man/man1/$page.1.gz
  check_file "$man_page"
  if command -v groff >/dev/null && [ -f "$man_page" ]; then
    # groff reports bad requests and escapes on standard error; a clean page has none.
    warnings=$(gzip -dc "$man_page" | groff -man -Tutf8 -ww -z 2>&1)
    check "$page.1 formats cleanly" "$page.1: $warnings" test -z "$warnings"
  fi
done
check_file "$prefix/share/doc/quillo/copyright"
check_file "$prefix/share/doc/quillo/changelog.gz"
check "the changelog's newest entry is $version" "the changelog starts: $(gzip -dc "$prefix/share/doc/quillo/changelog.gz" | head -n 1)" \
  grep -qF "quillo ($version)" <(gzip -dc "$prefix/share/doc/quillo/changelog.gz" | head -n 1)

if compgen -G "$source/app/help/*.html" >/dev/null; then
  for page in "$source"/app/help/*.html; do
    check_file "$prefix/share/quillo/help/$(basename "$page")"
  done
else
  skip "no help manual in app/help yet"
fi

# The installed command line tool runs from its installed place.
run_cli() {
  local cli=$1 where=$2 out
  if out=$("$cli" --help 2>&1) && grep -q "quillo-cli" <<<"$out"; then
    pass "$where quillo-cli --help"
  else
    fail "$where quillo-cli --help: $out"
  fi
  if grep -q -- "--version" <<<"$out"; then
    if out=$("$cli" --version 2>&1) && grep -qF "$version" <<<"$out"; then
      pass "$where quillo-cli --version says $version"
    else
      fail "$where quillo-cli --version: $out"
    fi
  else
    skip "quillo-cli has no --version yet"
  fi
}
run_cli "$prefix/bin/quillo-cli" "installed"

# --- the Debian package ----------------------------------------------------------
if ! command -v dpkg-deb >/dev/null; then
  skip "dpkg-deb is not installed: no package built"
  [ $failures -eq 0 ] && exit 0 || exit 1
fi
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack -G DEB"
  exit 1
fi
deb=$(find "$work/package" -maxdepth 1 -name 'quillo_*.deb' | head -n 1)
if [ -z "$deb" ]; then
  fail "cpack made no quillo_*.deb"
  exit 1
fi
pass "built $(basename "$deb")"

field() { dpkg-deb --field "$deb" "$1"; }
check "Package: quillo" "Package: $(field Package)" test "$(field Package)" = quillo
check "Version: $version" "Version: $(field Version)" test "$(field Version)" = "$version"
depends=$(field Depends)
for dep in libqt6widgets6 libqt6core6 libc6 libcurl4 qt6-qpa-plugins libqt6svg6 iproute2 libcap2-bin; do
  check "Depends on $dep" "Depends lacks $dep: $depends" grep -qE "(^|, )$dep( |,|$)" <<<"$depends"
done

dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's:^\./:/:' >"$work/contents"
for path in /usr/bin/quillo /usr/bin/quillo-cli /usr/share/applications/quillo.desktop \
            /usr/share/metainfo/com.example.Quillo.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/quillo.svg \
            /usr/share/icons/hicolor/48x48/apps/quillo.png /usr/share/man/man1/quillo-cli.1.gz \
            /usr/share/man/man1/quillo.1.gz /usr/libexec/quillo/quillo-icmp-helper \
            /usr/share/doc/quillo/copyright /usr/share/doc/quillo/changelog.gz; do
  check "package holds $path" "package lacks $path" grep -qxF "$path" "$work/contents"
done
check "postinst is executable" "postinst missing or not executable" \
  grep -q '^-rwxr-xr-x' <<<"$(dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - ./postinst 2>/dev/null)"

# Never set-user-ID: the helper gets a file capability when the package is configured.
check "nothing in the package is set-user-ID" "set-user-ID files: $(dpkg-deb --contents "$deb" | grep -E '^-..s' || true)" \
  test -z "$(dpkg-deb --contents "$deb" | grep -E '^-..[sS]' || true)"

# lintian: no error and no warning; a finding the package accepts is overridden in
# data/debian/lintian-overrides with its reason.
if command -v lintian >/dev/null; then
  if lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1; then
    pass "lintian $(basename "$deb")"
    sed 's/^/      /' "$work/lintian.log"
  else
    sed 's/^/      /' "$work/lintian.log"
    fail "lintian $(basename "$deb")"
  fi
else
  skip "lintian is not installed: the package is not linted"
fi

# --- installing the package into this system ---------------------------------------
# Debian 12's defaults: ping_group_range stays at the kernel's "1 0", so an ordinary user
# may open no ICMP socket and the packaged programs must ping and sweep through the helper
# that the install step gave cap_net_raw. This runs in a private network namespace (its
# own loopback, its range at the default), so nothing leaves it and the host is untouched.
packaged_ping_as_user() {
  if ! command -v unshare >/dev/null || ! command -v setpriv >/dev/null || ! unshare -n true 2>/dev/null; then
    skip "no network namespace can be made here: ping as an ordinary user not tried"
    return
  fi
  check "install gave the helper cap_net_raw" "the helper's capabilities: $(getcap /usr/libexec/quillo/quillo-icmp-helper 2>&1)" \
    grep -q "cap_net_raw[+=]ep" <<<"$(getcap /usr/libexec/quillo/quillo-icmp-helper 2>&1)"
  local out rc
  as_user() {
    # shellcheck disable=SC2016
    unshare -n sh -c '
      ip link set lo up || exit 77
      [ "$(cat /proc/sys/net/ipv4/ping_group_range)" = "1	0" ] || exit 77
      exec setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all "$@"' sh "$@"
  }
  out=$(as_user /usr/bin/quillo-cli --verbose ping 127.0.0.1 2>&1)
  rc=$?
  case $rc in
    77) skip "no namespace with ping_group_range at \"1 0\" here: ping as an ordinary user not tried"; return ;;
    0) if grep -q "^Received [0-9]* bytes from 127.0.0.1 in" <<<"$out" &&
          grep -qF "ICMP echo through the ICMP helper /usr/libexec/quillo/quillo-icmp-helper" <<<"$out"; then
         pass "packaged quillo-cli pings 127.0.0.1 as an ordinary user through the helper"
       else
         fail "packaged quillo-cli ping as an ordinary user: $out"
       fi ;;
    *) fail "packaged quillo-cli ping as an ordinary user: $out" ;;
  esac
  out=$(as_user /usr/bin/quillo-cli range 127.0.0.1 1.1.1.5 2>&1)
  check "packaged quillo-cli sweeps 127.0.0.1-5 as an ordinary user" "packaged range as an ordinary user: $out" \
    test "$out" = "$(printf 'Testing For Range of IP\n\n'; printf 'Test Ip  127.0.0.%s  Ok\n' 1 2 3 4 5)"
}

# Absent: never known to dpkg, or removed (only its status record is left).
package_absent() {
  case "$(dpkg-query -W -f='${Status}' quillo 2>/dev/null)" in
    "" | *not-installed | *config-files) return 0 ;;
    *) return 1 ;;
  esac
}
if [ "$(id -u)" -ne 0 ] || { [ "${CI:-}" != "true" ] && [ "${QUILLO_TEST_DPKG:-}" != "1" ]; }; then
  skip "dpkg -i: runs only as root with CI=true or QUILLO_TEST_DPKG=1"
elif ! package_absent; then
  skip "dpkg -i: a quillo package is already installed here; leaving it alone"
else
  if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
    dpkg_installed=1
    pass "dpkg -i $(basename "$deb")"
    sed 's/^/      /' "$work/dpkg.log"
    check "the install step says what it did" "dpkg -i said nothing about the helper's capability" \
      grep -q "quillo: gave /usr/libexec/quillo/quillo-icmp-helper the capability cap_net_raw" "$work/dpkg.log"
    check "menu entry installed" "no /usr/share/applications/quillo.desktop" test -f /usr/share/applications/quillo.desktop
    run_cli /usr/bin/quillo-cli "packaged"
    packaged_ping_as_user
    if dpkg -r quillo >"$work/dpkg.log" 2>&1; then
      dpkg_installed=0
      check "dpkg -r removes it" "dpkg -r left /usr/bin/quillo-cli" test ! -e /usr/bin/quillo-cli
    else
      cat "$work/dpkg.log"
      fail "dpkg -r quillo"
    fi
  else
    cat "$work/dpkg.log"
    dpkg -r quillo >/dev/null 2>&1 || true
    fail "dpkg -i"
  fi
fi

echo "$failures failure(s)"
[ $failures -eq 0 ]
