#include "integracao/RegistroMD5.h"

#include <openssl/evp.h>

#include <array>
#include <exception>

#include "integracao/ConsultaSQL.h"
#include "integracao/TProcJovECommerce.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/data/DataSet.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "rtl/Strings.h"

std::string GeraMD5(const std::string& texto) {
  std::string bytes;
  for (char32_t c : rtl::ToU32(texto)) bytes += c < 128 ? static_cast<char>(c) : '?';
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_md5(), nullptr);
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

namespace {
bool Excluido(const std::string& nome, const std::string& tipo, TComunicacao plataforma) {
  if (tipo != "P") return false;
  if (rtl::SameText(nome, "PRODUCT_ID") || rtl::SameText(nome, "MD5")) return true;
  return plataforma == TComunicacao::cQCommerce &&
         (rtl::SameText(nome, "REGIAO") || rtl::SameText(nome, "PRECO_00") ||
          rtl::SameText(nome, "DESTABELA"));
}
}  // namespace

std::string MD5Registro(const data::DataSet& dataSet, const std::string& tipo,
                        TComunicacao plataforma) {
  std::string texto;
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    const auto& campo = dataSet.Fields(i);
    if (Excluido(campo.FieldName(), tipo, plataforma)) continue;
    try {
      texto += campo.AsString();
    } catch (...) {
      // A field that cannot be read counts as empty text.
    }
  }
  return rtl::Trim(texto).empty() ? "" : GeraMD5(texto);
}

namespace {

// The product row of the same code, colour and size (texts compared exactly); the cursor
// stays there. False when there is none.
bool LocalizaProduto(data::DataSet& produtos, const std::string& codigo, const std::string& cor,
                     const std::string& tam) {
  data::Field& fCodigo = produtos.FieldByName("Codigo");
  data::Field& fCor = produtos.FieldByName("Cor");
  data::Field& fTam = produtos.FieldByName("Tam");
  for (produtos.First(); !produtos.Eof(); produtos.Next())
    if (fCodigo.AsString() == codigo && fCor.AsString() == cor && fTam.AsString() == tam)
      return true;
  return false;
}

}  // namespace

void TProcJovECommerce::GravaIDMD5() {
  data::ClientDataSet& alter = *FCDSProdAlter;
  try {
    auto query = NovaQuery();
    alter.Open();
    FCDSProdutos->Open();
    const bool comId = alter.FindField("ID_ECOM") != nullptr;
    const bool comCor = alter.FindField("COR") != nullptr;
    const bool comTam = alter.FindField("TAM") != nullptr;
    query->SQL().Add("UPDATE " + DBLocal("PA_ITEN") + " SET ");
    if (comId) query->SQL().Add("ID_ECOM = :ID_ECOM,");
    query->SQL().Add("MD5 = :MD5");
    query->SQL().Add("WHERE CODIGO = :CODIGO");
    if (comCor) query->SQL().Add("AND COR = :COR");
    if (comTam) query->SQL().Add("AND TAM = :TAM");
    query->SQL().Add("AND ATIVO = 'S'");
    query->SQL().Add("AND DEPOSITO IN (" + FDeposito + ")");
    alter.SetFilter("CODIGO <> ''");
    alter.SetFiltered(true);
    for (alter.First(); !alter.Eof(); alter.Next()) {
      const std::string codigo = alter.FieldByName("CODIGO").AsString();
      std::string nome = codigo;
      if (comCor) nome += "-" + alter.FieldByName("COR").AsString();
      if (comTam) nome += "-" + alter.FieldByName("TAM").AsString();
      if (!LocalizaProduto(*FCDSProdutos, codigo, alter.FieldByName("COR").AsString(),
                           alter.FieldByName("TAM").AsString())) {
        // Another row's identifier and digest must never be stamped on this one.
        RegistraLog("Produto não encontrado para gravar o ID / MD5 do PA_ITEN : " + nome, "E");
        continue;
      }
      if (comId)
        query->ParamByName("ID_ECOM").SetAsString(
            FCDSProdutos->FieldByName("PRODUCT_ID").AsString());
      query->ParamByName("MD5").SetAsString(FCDSProdutos->FieldByName("MD5").AsString());
      query->ParamByName("CODIGO").SetAsString(codigo);
      if (comCor) query->ParamByName("COR").SetAsString(alter.FieldByName("COR").AsString());
      if (comTam) query->ParamByName("TAM").SetAsString(alter.FieldByName("TAM").AsString());
      try {
        query->ExecSQL();
        FTransaction->CommitRetaining();
        RegistraLog("Gravado o ID / MD5 do PA_ITEN : " + nome, "I");
      } catch (const std::exception& e) {
        RegistraLog("Erro na Gravação do ID / MD5 do PA_ITEN (" + nome + "): " + e.what(), "E");
      }
    }
  } catch (const std::exception& e) {
    RegistraLog(std::string("Erro no Processo do ID / MD5 do PA_ITEN : ") + e.what(), "E");
  }
  // The changed products are consumed: each pass starts afresh.
  alter.SetFiltered(false);
  if (alter.Active()) alter.EmptyDataSet();
  alter.Close();
  FCDSProdutos->Close();
}

void TProcJovECommerce::GravaIDCategoria(const std::string& Codigo, const std::string& Descricao,
                                         const std::string& IdEcom) {
  try {
    auto query = NovaQuery();
    integracao::DefineSQL(*query, {"UPDATE " + DBLocal("ETQ_PROD") + " SET ", "ID_ECOM = :ID_ECOM",
                                   "WHERE CODIGO = :CODIGO"});
    query->ParamByName("ID_ECOM").SetAsString(IdEcom);
    query->ParamByName("CODIGO").SetAsString(Codigo);
    query->ExecSQL();
    FTransaction->CommitRetaining();
    RegistraLog("Gravado o ID da categoria " + Descricao + " na tabela ETQ_PROD", "I");
  } catch (const std::exception& e) {
    RegistraLog("Não foi possível gravar o ID da Categoria " + Descricao + ". Exceção " + e.what(),
                "E");
  }
}
