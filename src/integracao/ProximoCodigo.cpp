// Code numbering from the ERP's CODIGOS table, on a connection of its own that commits
// every statement at once. The service and the ERP's own users take numbers at the same
// time: a number is taken by one statement that increments the counter and answers it,
// so no number is handed out twice.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <variant>

#include "integracao/ProximoCodigo.h"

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
  return e.Category() == db::ErrorCategory::Conflict || e.Category() == db::ErrorCategory::Deadlock;
}

// Numbers of one counter taken for this pass and not handed out yet: [proximo, fim).
struct Bloco {
  std::string tabela, campo, contador;
  int largura = -1;         // the code's width (checking form), read once per pass
  int tamanhoContador = 0;  // the counter row's width, for the used-code check
  int64_t proximo = 0, fim = 0;
  std::set<std::string> emUso;  // codes of the block already in the target table
  int previstos = 1;            // how many codes the next take should cover
};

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

  // The next free code of the block, without leading zeros; a new block is taken when
  // this one is used up.
  std::string BuscaProximo(Bloco& bloco) {
    for (;;) {
      if (bloco.proximo >= bloco.fim) TomaBloco(bloco);
      const int64_t numero = bloco.proximo++;
      if (!bloco.emUso.count(PreencheZeros(rtl::IntToStr(numero), bloco.tamanhoContador)))
        return rtl::IntToStr(numero);
    }
  }

  // Gives the counter back what the block did not hand out, when nobody has taken a
  // number since; otherwise the rest stays a gap.
  void Devolve(Bloco& bloco) {
    if (bloco.proximo >= bloco.fim) return;
    db::TJovQuery query;
    query.SetDatabase(&conexao_);
    DefineSQL(query, {"UPDATE " + contador_, "SET PROXIMO = :LIVRE",
                      "WHERE TABELA = :TABELA AND CAMPO = :CAMPO AND PROXIMO = :FIM"});
    Chave(query);
    query.ParamByName("LIVRE").SetAsLargeInt(bloco.proximo);
    query.ParamByName("FIM").SetAsLargeInt(bloco.fim);
    query.ExecSQL();
    bloco.fim = bloco.proximo;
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

  // Takes `previstos` numbers and leaves the counter above them, in one statement, then
  // reads which of them the target table already uses.
  void TomaBloco(Bloco& bloco) {
    const int64_t quantos = std::max(1, bloco.previstos);
    const std::string sql = "UPDATE " + contador_ + " SET PROXIMO = COALESCE(PROXIMO, 0) + " +
                            std::to_string(quantos) +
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
        bloco.fim = Inteiro(r.Rows[0][0]);
        bloco.proximo = bloco.fim - quantos;
        bloco.tamanhoContador = static_cast<int>(Inteiro(r.Rows[0][1]));
        break;
      } catch (const db::DatabaseError& e) {
        if (!ConflitoDeAtualizacao(e) || tentativa >= kTentativasConflito) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(tentativa % 10));
      }
    }
    bloco.previstos = 1;
    bloco.emUso = CodigosEmUso(PreencheZeros(rtl::IntToStr(bloco.proximo), bloco.tamanhoContador),
                               PreencheZeros(rtl::IntToStr(bloco.fim - 1), bloco.tamanhoContador));
  }

  std::set<std::string> CodigosEmUso(const std::string& de, const std::string& ate) {
    db::TJovQuery query;
    query.SetDatabase(&conexao_);
    DefineSQL(query,
              {"SELECT " + campo_, "FROM " + tabela_, "WHERE " + campo_ + " BETWEEN :DE AND :ATE"});
    query.ParamByName("DE").SetAsString(de);
    query.ParamByName("ATE").SetAsString(ate);
    std::set<std::string> codigos;
    for (query.Open(); !query.Eof(); query.Next())
      codigos.insert(rtl::TrimRight(query.Fields(0).AsString()));
    return codigos;
  }

  db::TJovDatabase& conexao_;
  std::string tabela_, campo_, logico_, verificacao_, contador_;
};

}  // namespace

struct TProcJovECommerce::Numeracoes {
  std::map<std::string, Bloco> blocos;  // by counter table, table and column
};

// The numbering of a table and column, on the pass's numbering connection.
struct TProcJovECommerce::ContadorCodigos {
  Numeracao numeracao;
  Bloco& bloco;
};

TProcJovECommerce::ContadorCodigos TProcJovECommerce::Contador(const std::string& Tabela,
                                                               const std::string& Campo) {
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
  if (!FNumeracoes) FNumeracoes = std::make_shared<Numeracoes>();
  Bloco& bloco = FNumeracoes->blocos[contador + "." + Tabela + "." + Campo];
  bloco.tabela = Tabela, bloco.campo = Campo, bloco.contador = contador;
  return {Numeracao(*FConexaoCodigos, Tabela, Campo, DBLocal("CODIGOS"), contador), bloco};
}

void TProcJovECommerce::ProximoCodigo(const std::string& Tabela, const std::string& Campo,
                                      std::string& Codigo, int Tamanho) {
  ContadorCodigos c = Contador(Tabela, Campo);
  if (c.bloco.largura < 0) c.bloco.largura = c.numeracao.Largura(Tamanho);
  Codigo = PreencheZeros(c.numeracao.BuscaProximo(c.bloco), c.bloco.largura);
}

// Codes are taken from the counter in blocks: the next take covers `Quantidade` codes.
void TProcJovECommerce::PreveCodigos(const std::string& Tabela, const std::string& Campo,
                                     int Quantidade) {
  Contador(Tabela, Campo).bloco.previstos = Quantidade;
}

void TProcJovECommerce::DevolveCodigos() {
  if (!FNumeracoes || !FConexaoCodigos) return;
  for (auto& [chave, bloco] : FNumeracoes->blocos)
    Numeracao(*FConexaoCodigos, bloco.tabela, bloco.campo, DBLocal("CODIGOS"), bloco.contador)
        .Devolve(bloco);
}

std::string integracao::ProximoCodigoConexao(db::TJovDatabase& conexao, const std::string& Tabela,
                                             const std::string& Campo, int Tamanho) {
  ChecaIdentificador(Tabela);
  ChecaIdentificador(Campo);
  const std::string contador = "CODIGOS" + rtl::RightStr(Tabela, 4);
  ChecaIdentificador(contador);
  db::TJovDatabase propria;
  propria.TxOptions().AutoCommit = true;
  propria.GetDatabase(&conexao);
  Numeracao numeracao(propria, Tabela, Campo, contador, contador);
  Bloco bloco;
  const int largura = numeracao.Largura(Tamanho);
  return PreencheZeros(numeracao.BuscaProximo(bloco), largura);
}
