#!/usr/bin/env bash
# The demo: builds jovsync and the sandbox store, makes an embedded Firebird ERP from the
# fixture (first run only), starts the sandbox Shopify store on 127.0.0.1, writes the
# settings, runs one pass (jovsync --once) and shows what reached the ERP. Run it again:
# the orders are already in the ERP and nothing new is imported.
#   tools/shopify-demo.sh [DEMO_DIR]     default: build/demo
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
demo=$(mkdir -p "${1:-$build/demo}" && cd "${1:-$build/demo}" && pwd)
erp=$demo/erp/ERP.FDB
usuario=demo
senha=demo-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')

# On a fresh machine (as root) the packages come first.
if [ "$(id -u)" = 0 ]; then bash "$root/tools/install-deps.sh"; fi
[ "$(id -u)" = 0 ] || export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$demo/fblock}
mkdir -p "$demo/prog" "$demo/erp" "${FIREBIRD_LOCK:-$demo}"

echo "== Building jovsync and the sandbox store (a few minutes the first time)"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DJOV_BUILD_DESKTOP=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target jovsync jov-shopify-sandbox

isql() { isql-fb -q -ch UTF8 -u SYSDBA -p masterkey "$erp"; }

if [ ! -f "$erp" ]; then
  echo "== Creating the ERP database $erp"
  bash "$root/tools/erp-fixture.sh" fb "$erp" SYSDBA masterkey
  # The store already sells these items: their variant ids, as the catalogue export stores them.
  isql <<'SQL'
ALTER TABLE PA_ITEN_001 ADD ID_ECOM VARCHAR(15);
ALTER TABLE PA_ITEN_001 ADD MD5 VARCHAR(50);
COMMIT;
UPDATE PA_ITEN_001 SET ID_ECOM = '40001' WHERE CODIGO = '1001' AND COR = '001' AND TAM = 'P';
UPDATE PA_ITEN_001 SET ID_ECOM = '40002' WHERE CODIGO = '1001' AND COR = '001' AND TAM = 'M';
UPDATE PA_ITEN_001 SET ID_ECOM = '40003' WHERE CODIGO = '1001' AND COR = '002' AND TAM = 'M';
UPDATE PA_ITEN_001 SET ID_ECOM = '40004' WHERE CODIGO = '2001' AND COR = '001' AND TAM = '40';
UPDATE PA_ITEN_001 SET ID_ECOM = '40005' WHERE CODIGO = '2001' AND COR = '001' AND TAM = '42';
COMMIT;
SQL
fi

echo "== Starting the sandbox Shopify store"
coproc loja { exec "$build/tools/shopify-sandbox/jov-shopify-sandbox" \
  "$root/tests/fixtures/shopify" "$usuario" "$senha"; }
loja_pid=$loja_PID
trap 'kill "$loja_pid" 2>/dev/null || true; wait "$loja_pid" 2>/dev/null || true' EXIT
read -r -t 10 endereco <&"${loja[0]}"
echo "   $endereco"

umask 077
# The demo's settings and connection files (tools/demo/), with this run's store and ERP.
literal() { printf '%s' "$1" | sed 's/[\\|&]/\\&/g'; }
sed -e "s|@ENDERECO@|$(literal "$endereco")|" -e "s|@USUARIO@|$usuario|" \
  -e "s|@SENHA@|$senha|" "$root/tools/demo/JovECommerce.INI" >"$demo/prog/JovECommerce.INI"
sed -e "s|@ERP@|$(literal "$erp")|" "$root/tools/demo/Jov.INI" >"$demo/Jov.INI"

log=$demo/prog/Log/JovECommerce_$(date +%y%m%d).log
before=$(stat -c %s "$log" 2>/dev/null || echo 0)
echo "== Running one pass: jovsync --once --home $demo/prog (its log lines follow)"
rc=0
"$build/src/servico/jovsync" --once --home "$demo/prog" || rc=$?
case $rc in
  0) echo "   exit code 0: the pass ended without problems" ;;
  1) echo "   exit code 1: the pass ended with problems (an order held, a request refused...;" \
          "the error lines below say which)" ;;
  *) echo "   exit code $rc: jovsync did not run a pass" ;;
esac

echo "== Orders and customers in the ERP"
isql <<'SQL'
SELECT P.NUMERO, P.PED_CLI, P.RIS, CAST(P.DT_EMISSAO AS DATE) AS EMISSAO, P.FRETE,
       E.CODCLI, E.NOME, E.CNPJ
FROM PEDIDO_001 P JOIN ENTIDADE_001 E ON E.CODCLI = P.CODCLI ORDER BY P.NUMERO;
SELECT I.NUMERO, I.CODIGO, I.COR, I.TAM, I.QTDE, I.PRECO FROM PED_ITEN_001 I ORDER BY I.NUMERO, I.ORDEM;
SQL
echo "== What this run imported, and its errors as the log says them"
tail -c +"$((before + 1))" "$log" 2>/dev/null | tr -d '\r' | awk -F'|' '
  $3 ~ /^Gravado o Pedido: / {
    split($3, p, " "); n++; print "   order " p[7] " imported as ERP order " p[4] }
  $3 ~ /^Gravado o Cliente: / { split($3, c, " "); print "   customer " c[4] " written" }
  $2 == "E" { print "   error: " $3 }
  END { if (!n) print "   no new order imported (orders already in the ERP are not read again)" }'
echo "== Log: $log"
echo "   Run it again: nothing new is imported. Start over: rm -rf $demo"
# A pass that ran is the demo's result, with or without problems.
[ "$rc" -le 1 ] || exit "$rc"
