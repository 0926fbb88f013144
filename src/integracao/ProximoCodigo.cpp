// Code numbering from the ERP's CODIGOS table, on a connection of its own that commits
// every statement at once. The service and the ERP's own users take numbers at the same
// time: a number is taken by one statement that increments the counter and answers it,
// so no number is handed out twice.
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

#include "integracao/ConsultaSQL.h"
#include "integracao/TProcJovECommerce.h"
#include "jovlib/data/FieldConvert.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/drivers/Driver.h"
#include "rtl/Strings.h"

using integracao::ChecaIdentificador;
using integracao::DefineSQL;
using integracao::RetornouLinhas;

namespace {

constexpr int kTentativasConflito = 200;

std::string PreencheZeros(const std::string& codigo, int largura) {
  return rtl::StringOfChar('0', largura - rtl::Length(codigo)) + codigo;
}

// A whole number from a value of any stored kind; text is trimmed first.
int64_t Inteiro(const data::Value& valor) {
  if (const auto* texto = std::get_if<std::string>(&valor))
    return rtl::StrToInt64(rtl::Trim(*texto));
  return data::ValueToLargeInt(valor, rtl::DefaultFormatSettings());
}

// Another transaction changed the counter row first (Firebird reports the conflict once
// the other commits; PostgreSQL only under stricter isolation): the take is repeated.
bool ConflitoDeAtualizacao(const db::DatabaseError& e) {
  static const char* const codigos[] = {"335544336", "335544345", "335544451",
                                        "40001",     "40P01",     "55P03"};
  for (const char* codigo : codigos)
    if (e.Code() == codigo) return true;
  return false;
}

class Numeracao {
 public:
  Numeracao(db::TJovDatabase& conexao, std::string tabela, std::string campo,
            std::string tabelaVerificacao, std::string tabelaContador)
      : conexao_(conexao),
        tabela_(std::move(tabela)),
        campo_(std::move(campo)),
        logico_(rtl::Copy(tabela_, 1, rtl::Length(tabela_) - 4)),
        verificacao_(std::move(tabelaVerificacao)),
        contador_(std::move(tabelaContador)) {}

  // The code's width from CODIGOS; a missing row is created with `padrao`.
  int Largura(int padrao) {
    if (auto largura = LarguraCadastrada()) return *largura;
    try {
      db::TJovQuery query;
      query.SetDatabase(&conexao_);
      DefineSQL(query, {"INSERT INTO " + verificacao_, "(TABELA,CAMPO,PROXIMO,TAMANHO)",
                        "VALUES (:TABELA,:CAMPO,:PROXIMO,:TAMANHO)"});
      Chave(query);
      query.ParamByName("PROXIMO").SetAsInteger(1);
      query.ParamByName("TAMANHO").SetAsInteger(padrao);
      query.ExecSQL();
      return padrao;
    } catch (const db::DatabaseError&) {
      // Another program may have created the row meanwhile.
      if (auto largura = LarguraCadastrada()) return *largura;
      throw;
    }
  }

  // The next free code, without leading zeros.
  std::string BuscaProximo() {
    for (;;) {
      auto [numero, tamanho] = TomaNumero();
      if (!CodigoEmUso(PreencheZeros(rtl::IntToStr(numero), tamanho))) return rtl::IntToStr(numero);
    }
  }

 private:
  void Chave(db::TJovQuery& query) const {
    query.ParamByName("TABELA").SetAsString(logico_);
    query.ParamByName("CAMPO").SetAsString(campo_);
  }

  std::optional<int> LarguraCadastrada() {
    db::TJovQuery query;
    query.SetDatabase(&conexao_);
    DefineSQL(query, {"SELECT TABELA, CAMPO, TAMANHO", "FROM " + verificacao_,
                      "WHERE TABELA = :TABELA", "AND CAMPO = :CAMPO"});
    Chave(query);
    if (!RetornouLinhas(query)) return std::nullopt;
    return static_cast<int>(Inteiro(query.FieldByName("TAMANHO").Value()));
  }

  // Takes the counter's number and leaves the counter one above it, in one statement.
  std::pair<int64_t, int> TomaNumero() {
    const std::string sql = "UPDATE " + contador_ +
                            " SET PROXIMO = COALESCE(PROXIMO, 0) + 1"
                            " WHERE TABELA = :TABELA AND CAMPO = :CAMPO"
                            " RETURNING PROXIMO, TAMANHO";
    const std::vector<db::drivers::BindParam> chave = {{"TABELA", logico_, data::FieldType::String},
                                                       {"CAMPO", campo_, data::FieldType::String}};
    for (int tentativa = 1;; ++tentativa) {
      try {
        db::drivers::Result r = conexao_.Execute(sql, chave, 0);
        // PostgreSQL answers no row, Firebird a row of nulls, when the row is missing.
        if (r.Rows.empty() || data::IsNull(r.Rows[0][0]))
          throw db::DatabaseError("Não existe o contador de " + logico_ + "." + campo_ + " em " +
                                  contador_);
        return {Inteiro(r.Rows[0][0]) - 1, static_cast<int>(Inteiro(r.Rows[0][1]))};
      } catch (const db::DatabaseError& e) {
        if (!ConflitoDeAtualizacao(e) || tentativa >= kTentativasConflito) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(tentativa % 10));
      }
    }
  }

  bool CodigoEmUso(const std::string& codigo) {
    db::TJovQuery query;
    query.SetDatabase(&conexao_);
    DefineSQL(query, {"SELECT " + campo_, "FROM " + tabela_, "WHERE " + campo_ + " = :CODIGO"});
    query.ParamByName("CODIGO").SetAsString(codigo);
    return RetornouLinhas(query);
  }

  db::TJovDatabase& conexao_;
  std::string tabela_, campo_, logico_, verificacao_, contador_;
};

}  // namespace

void TProcJovECommerce::ProximoCodigo(const std::string& Tabela, const std::string& Campo,
                                      std::string& Codigo, int Tamanho) {
  ChecaIdentificador(Tabela);
  ChecaIdentificador(Campo);
  const std::string logico = rtl::UpperCase(rtl::Copy(Tabela, 1, rtl::Length(Tabela) - 4));
  std::string sufixo = "_001";
  if (const TObjStr* local = FLstArqLocal.Find(logico))
    sufixo = rtl::RightStr(local->sTabelaLocal, 4);
  else if (!rtl::Trim(FEmpresa).empty())
    sufixo = rtl::Trim(FEmpresa);
  const std::string contador = "CODIGOS" + sufixo;
  ChecaIdentificador(contador);
  // One numbering connection for the whole pass: opening one per code costs more than
  // the rest of an order's writing.
  if (!FConexaoCodigos) {
    auto conexao = std::make_unique<db::TJovDatabase>();
    conexao->TxOptions().AutoCommit = true;
    conexao->GetDatabase(FConexaoJov.get());
    FConexaoCodigos = std::move(conexao);
  }
  Numeracao numeracao(*FConexaoCodigos, Tabela, Campo, DBLocal("CODIGOS"), contador);
  const int largura = numeracao.Largura(Tamanho);
  Codigo = PreencheZeros(numeracao.BuscaProximo(), largura);
}
