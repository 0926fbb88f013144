/*
 * Reads the ERP connection settings from the "Banco" section of an INI file into a TDadosConexao
 * and maps the "banco" value to a driver id. The driver id then decides how server, base and port
 * are laid out: Firebird joins server and base into one name, while Oracle and PostgreSQL keep
 * host, base and port apart.
 */
#include "integracao/TDadosConexao.h"

#include "net/SecretMask.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"
#include "rtl/Strings.h"

// Compares without regard to case, so "oracle" gives "Ora"; any other value, empty included, gives
// "FB".
std::string NomeDriver(const std::string& banco, const std::string& /*versao*/) {
  std::string b = rtl::AnsiUpperCase(banco);
  if (b == "ORACLE") return "Ora";
  if (b == "POSTGRES") return "PG";
  return "FB";
}

std::string ArquivoConexao() { return rtl::ParentFolder(rtl::ProgramFolder()) + "Jov.INI"; }

bool LeDadosConexao(const std::string& arquivo, TDadosConexao& dados) {
  rtl::IniFile ini(arquivo);
  if (!ini.Exists()) return false;
  std::string base = ini.ReadString("Banco", "base", "");
  std::string servidor = ini.ReadString("Banco", "servidor", "");
  dados.oBancoDados = bdFirebird;
  // Firebird layout, kept unless the driver branches below replace it; "srv:" and "C:/erp.fdb"
  // give "srv:C:/erp.fdb".
  dados.sDataBaseName = servidor + base;
  dados.sUser = ini.ReadString("Banco", "usuario", "");
  dados.sPassword = ini.ReadString("Banco", "senha", "");
  // Registered right after reading, so that text passed through net::MaskSecrets can hide it.
  net::RegisterSecretValue(dados.sPassword);
  dados.sDriveName =
      NomeDriver(ini.ReadString("Banco", "banco", ""), ini.ReadString("Banco", "versao", ""));
  dados.iPorta = 0;
  if (dados.sDriveName == "Ora") {
    dados.sDataBaseName = base;
    dados.sHostName = servidor;
    dados.sDataBase = base;
    dados.iPorta = 1521;
    dados.oBancoDados = bdOracle;
  } else if (dados.sDriveName == "PG") {
    // "db:6543" gives host "db" and port 6543; "db" (npos) keeps the whole string as host with
    // port 5432; "db:x" falls back to 5432.
    auto colon = servidor.find(':');
    dados.sDataBaseName = base;
    dados.sDataBase = base;
    dados.sHostName = servidor.substr(0, colon);
    dados.iPorta =
        colon == std::string::npos ? 5432 : rtl::StrToIntDef(servidor.substr(colon + 1), 5432);
  }
  return true;
}
