#pragma once
// The ERP connection read from "Jov.INI", section Banco.
#include <string>

enum TBancoDados { bdFirebird, bdOracle, bPostGres };

struct TDadosConexao {
  std::string sDataBaseName;
  std::string sUser;
  std::string sPassword;
  std::string sDriveName;
  std::string sDataBase;
  std::string sHostName;
  int iPorta = 0;
  TBancoDados oBancoDados = bdFirebird;
};

// The driver id for a "banco" value: "Ora", "PG" or "FB". `versao` is not used.
std::string NomeDriver(const std::string& banco, const std::string& versao);

// Reads the connection file into `dados`; false when the file does not exist.
bool LeDadosConexao(const std::string& arquivo, TDadosConexao& dados);

// "Jov.INI" in the folder above the program's folder.
std::string ArquivoConexao();
