/*
 * Computes the change digests of product rows and writes each sent product's platform id and
 * digest back to its PA_ITEN rows. MD5Registro chooses the fields to leave out and hands the row
 * to MD5Linha, which joins the remaining field texts and hashes them with GeraMD5. GravaIDMD5
 * walks the changed rows in FCDSProdAlter, finds each one's sent row in FCDSProdutos and updates
 * it through GravaIDMD5Item, then empties and closes both datasets. GravaIDCategoria stores a
 * category's platform id in ETQ_PROD.
 */
#include "integracao/RegistroMD5.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <exception>

#include "integracao/ConsultaSQL.h"
#include "integracao/TProcJovECommerce.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/data/DataSet.h"
#include "jovlib/data/FieldConvert.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "rtl/Strings.h"

std::string GeraMD5(const std::string& texto) {
  std::string bytes;
  // Each code point above 127 becomes a single '?' byte. So "AÇÃO" and "AÉÕO" hash alike, and the
  // digest does not depend on how accented text is encoded.
  for (char32_t c : rtl::ToU32(texto)) bytes += c < 128 ? static_cast<char>(c) : '?';
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  // digest is sized for the largest EVP hash; len reports the 16 bytes that MD5 actually writes.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_md5(), nullptr);
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Each byte becomes two upper-case hex digits, high nibble first: 0xA6 gives "A6".
  for (unsigned int i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::string MD5Linha(const data::DataSet& linha, const std::vector<std::string>& excluidos,
                     const rtl::FormatSettings& fs) {
  std::string texto;
  for (int i = 0; i < linha.FieldCount(); ++i) {
    const data::Field& campo = linha.Fields(i);
    // Exclusion ignores case, so "product_id" matches "PRODUCT_ID".
    if (std::any_of(excluidos.begin(), excluidos.end(), [&](const std::string& nome) {
          return rtl::SameText(nome, campo.FieldName());
        }))
      continue;
    try {
      texto += data::ValueToString(campo.Value(), campo.DataType(), fs);
    } catch (...) {
      // A field that cannot be read counts as empty text.
    }
  }
  // A text of only spaces gives "". A non-blank text is hashed untrimmed, so a field's trailing
  // spaces do change the digest.
  return rtl::Trim(texto).empty() ? "" : GeraMD5(texto);
}

std::string MD5Registro(const data::DataSet& dataSet, const std::string& tipo,
                        TComunicacao plataforma) {
  std::vector<std::string> excluidos;
  // Only tipo "P" leaves fields out; any other tipo digests every field.
  if (tipo == "P") excluidos = {"PRODUCT_ID", "MD5"};
  if (tipo == "P" && plataforma == TComunicacao::cQCommerce)
    excluidos.insert(excluidos.end(), {"REGIAO", "PRECO_00", "DESTABELA"});
  return MD5Linha(dataSet, excluidos, rtl::DefaultFormatSettings());
}

namespace {

// The product row of the same code, colour and size (texts compared exactly); the cursor
// stays there. False when there is none.
bool LocalizaProduto(data::DataSet& produtos, const std::string& codigo, const std::string& cor,
                     const std::string& tam) {
  data::Field& fCodigo = produtos.FieldByName("Codigo");
  data::Field& fCor = produtos.FieldByName("Cor");
  data::Field& fTam = produtos.FieldByName("Tam");
  // Linear scan from the first row; when nothing matches, the cursor ends at Eof.
  for (produtos.First(); !produtos.Eof(); produtos.Next())
    if (fCodigo.AsString() == codigo && fCor.AsString() == cor && fTam.AsString() == tam)
      return true;
  return false;
}

std::optional<std::string> Opcional(const data::DataSet& ds, const char* campo) {
  // nullopt for an absent field, so callers can tell a missing field from an empty one.
  if (const data::Field* f = ds.FindField(campo)) return f->AsString();
  return std::nullopt;
}

}  // namespace

void TProcJovECommerce::GravaIDMD5Item(const integracao::VinculoProduto& v) {
  GravaIDMD5Item(v, "ID_ECOM");
}

void TProcJovECommerce::GravaIDMD5Item(const integracao::VinculoProduto& v,
                                       const std::string& colunaId) {
  auto query = NovaQuery();
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  auto& sql = query->SQL();
  sql.Add("UPDATE " + DBLocal("PA_ITEN") + " SET ");
  // Without an id, the column stays out of the SET list and the stored id is kept. The trailing
  // comma joins this assignment to the MD5 one that always follows.
  if (v.id) sql.Add(integracao::ChecaIdentificador(colunaId) + " = :ID_ECOM,");
  sql.Add("MD5 = :MD5");
  sql.Add("WHERE CODIGO = :CODIGO");
  if (v.cor) sql.Add("AND COR = :COR");
  if (v.tam) sql.Add("AND TAM = :TAM");
  if (v.lote) sql.Add("AND LOTE = :LOTE");
  // Limits the update to the item rows Exportaveis allows; Liga binds that condition's own
  // parameters on the next line.
  sql.Add("AND " + exportaveis.CondicaoItem(""));
  exportaveis.Liga(*query);
  if (v.id) query->ParamByName("ID_ECOM").SetAsString(*v.id);
  query->ParamByName("MD5").SetAsString(v.md5);
  query->ParamByName("CODIGO").SetAsString(v.codigo);
  if (v.cor) query->ParamByName("COR").SetAsString(*v.cor);
  if (v.tam) query->ParamByName("TAM").SetAsString(*v.tam);
  if (v.lote) query->ParamByName("LOTE").SetAsString(*v.lote);
  query->ExecSQL();
  // Each item is committed on its own while the transaction stays open, so a later row's failure
  // does not undo it.
  FTransaction->CommitRetaining();
}

void TProcJovECommerce::GravaIDMD5() {
  data::ClientDataSet& alter = *FCDSProdAlter;
  try {
    alter.Open();
    FCDSProdutos->Open();
    // The id is written only when the changed rows carry an ID_ECOM field; otherwise only MD5 is
    // updated.
    const bool comId = alter.FindField("ID_ECOM") != nullptr;
    // A missing colour or size field is a process error, before any row.
    alter.FieldByName("COR");
    alter.FieldByName("TAM");
    // Rows with an empty code are skipped entirely.
    alter.SetFilter("CODIGO <> ''");
    alter.SetFiltered(true);
    for (alter.First(); !alter.Eof(); alter.Next()) {
      // COR and TAM are known to exist here, so both optionals hold values for the lookup below.
      // lote is never set, so every batch of the item is updated.
      integracao::VinculoProduto v{alter.FieldByName("CODIGO").AsString(), Opcional(alter, "COR"),
                                   Opcional(alter, "TAM"), std::nullopt, ""};
      if (!LocalizaProduto(*FCDSProdutos, v.codigo, *v.cor, *v.tam)) {
        // Another row's identifier and digest must never be stamped on this one.
        RegistraLog("Produto não encontrado para gravar o ID / MD5 do PA_ITEN : " + v.Nome(), "E");
        continue;
      }
      if (comId) v.id = FCDSProdutos->FieldByName("PRODUCT_ID").AsString();
      v.md5 = FCDSProdutos->FieldByName("MD5").AsString();
      // A single row's failure is logged, and the loop goes on to the next row.
      try {
        GravaIDMD5Item(v);
        RegistraLog("Gravado o ID / MD5 do PA_ITEN : " + v.Nome(), "I");
      } catch (const std::exception& e) {
        RegistraLog("Erro na Gravação do ID / MD5 do PA_ITEN (" + v.Nome() + "): " + e.what(), "E");
      }
    }
  } catch (const std::exception& e) {
    RegistraLog(std::string("Erro no Processo do ID / MD5 do PA_ITEN : ") + e.what(), "E");
  }
  // The changed products are consumed: each pass starts afresh.
  alter.SetFiltered(false);
  // Only an active dataset is emptied; when Open itself failed, the dataset is just closed.
  if (alter.Active()) alter.EmptyDataSet();
  alter.Close();
  FCDSProdutos->Close();
}

// Returns true once the update is committed. Any error is logged and turned into false instead of
// being thrown.
bool TProcJovECommerce::GravaIDCategoria(const std::string& Codigo, const std::string& Descricao,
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
    return true;
  } catch (const std::exception& e) {
    RegistraLog("Não foi possível gravar o ID da Categoria " + Descricao + ". Exceção " + e.what(),
                "E");
    return false;
  }
}
