/*
 * Checks TSqlMount and TSQLMountHelper. TSqlMount collects named columns for one table, each with
 * a typed value or a raw expression. It turns them into an update, insert or replace statement,
 * given as a list of lines, plus the values to bind to its :name placeholders. TSQLMountHelper
 * writes the same statement with every parameter spelled out as a literal. The tests fix the exact
 * text of each line, the order of bound values, the refusal messages, and that a date parameter is
 * bound without its time of day.
 */
#include <gtest/gtest.h>
#include <stdexcept>

#include "framework/SqlMount.h"
#include "framework/SqlMountHelper.h"

using namespace trondel;

namespace {
using Lines = std::vector<std::string>;
}

TEST(SqlMount, UpdateListsEachColumnAndEndsWithTheWhereLine) {
    TSqlMount m(TSqlMount::mtUpdate, "nota_fiscal");
    m.AddString("cancelada", "S");
    m.AddDateTime("data_cancelamento", TDateTime::EncodeDateTime(2024, 5, 6, 10, 0, 0));
    m.AddInteger("cance_usuario_id", 0);
    m.AddString("proto_canc_nfe", "135240000000001");
    m.AddString("lojas_leram", "C");
    m.SetWhere("where nota_fiscal_id = 10 and filial_id = 12");
    // Every column after the first begins with a comma, so the lines join into one set list; the
    // where text is copied word for word as the last line.
    EXPECT_EQ(m.GetSql(),
              (Lines{" update nota_fiscal set ", "cancelada = :cancelada",
                     ",data_cancelamento = :data_cancelamento", ",cance_usuario_id = :cance_usuario_id",
                     ",proto_canc_nfe = :proto_canc_nfe", ",lojas_leram = :lojas_leram",
                     "where nota_fiscal_id = 10 and filial_id = 12"}));
    // Params holds one value per column, in the order the columns were added: five columns give
    // five values, the first "S" and the fifth "C".
    ASSERT_EQ(m.Params().size(), 5u);
    EXPECT_EQ(m.Params()[0], Variant("S"));
    EXPECT_EQ(m.Params()[4], Variant("C"));

    // Without a WHERE the last line is empty: the statement touches every row.
    TSqlMount all(TSqlMount::mtUpdate, "t");
    all.AddInteger("a", 1);
    // Three lines: the header, the single assignment and the empty where line.
    EXPECT_EQ(all.GetSql(), (Lines{" update t set ", "a = :a", ""}));
}

TEST(SqlMount, ReplaceAndInsertListColumnsThenValues) {
    TSqlMount m(TSqlMount::mtReplace, "xml_nfe_canc");
    m.AddInteger("nota_fiscal_id", 10);
    m.AddInteger("filial_id", 12);
    m.AddString("xml_canc", "<x/>");
    m.AddString("lojas_leram", "C");
    m.SetWhere("where 1 = 0"); // accepted, never printed
    // Twelve lines for four columns: the opening line, four names, a closing line, the values
    // opening, four placeholders and a closing line.
    EXPECT_EQ(m.GetSql(), (Lines{"replace into xml_nfe_canc ( ", "nota_fiscal_id", ",filial_id", ",xml_canc",
                                 ",lojas_leram", " ) ", " values ( ", ":nota_fiscal_id", ",:filial_id",
                                 ",:xml_canc", ",:lojas_leram", " ) "}));

    TSqlMount ins(TSqlMount::mtInsert, "t");
    ins.AddInteger("a", 1);
    ins.AddExpression("b", "now()");
    // GetSqlText ends every line with CRLF, the last one included; an expression column puts its
    // own text where a placeholder would go, so b gets now() instead of :b.
    EXPECT_EQ(ins.GetSqlText(),
              "insert into t ( \r\na\r\n,b\r\n ) \r\n values ( \r\n:a\r\n,now()\r\n ) \r\n");
}

TEST(SqlMount, ExpressionsAndBindingOrder) {
    TSqlMount m(TSqlMount::mtUpdate, "t");
    m.AddExpression("dtalteracao", "now()");
    m.AddInteger("a", 1);
    m.AddExpression("orfa", ""); // an empty expression is printed as a parameter nobody filled
    m.AddString("b", "x");
    // ValueOf finds a column whatever its case: DTALTERACAO matches dtalteracao.
    EXPECT_EQ(m.ValueOf("DTALTERACAO"), "now()");
    EXPECT_EQ(m.ValueOf("orfa"), ":orfa");
    // Index 3 is the third column's line: 0 is the header, 1 is dtalteracao and 2 is a.
    EXPECT_EQ(m.GetSql()[3], ",orfa = :orfa");
    // One value per ":name" in the text, in text order; the unfilled one binds null.
    EXPECT_EQ(m.Params(), (std::vector<Variant>{1, Variant(), "x"}));
    // ParamList has two entries while Params has three, because the empty expression puts a
    // placeholder in the text without adding to ParamList.
    EXPECT_EQ(m.ParamList().size(), 2u);

    // The second connection's copy is refilled, never appended to.
    EXPECT_EQ(m.DAParams(), m.Params());
    // Still three after DAParams was read twice, so reading it again does not grow it.
    EXPECT_EQ(m.DAParams().size(), 3u);

    // Clear empties the fields and the parameters but keeps the table name, so the mount can be
    // reused for t.
    m.Clear();
    EXPECT_TRUE(m.Fields().empty());
    EXPECT_TRUE(m.Params().empty());
    EXPECT_EQ(m.TableName(), "t");
}

// Known kinds with no field fail for lack of columns; kinds 3 and -1 fail as unknown kinds even
// when a field is present.
TEST(SqlMount, RefusesWhatItCannotBuild) {
    struct Case {
        int kind;
        bool addField;
        const char* message;
    } cases[] = {
        {TSqlMount::mtUpdate, false, "Nao ha campos para gerar a instrucao sql."},
        {TSqlMount::mtInsert, false, "Nao ha campos para gerar a instrucao sql."},
        {3, true, "SQLMountType inválido."},
        {-1, true, "SQLMountType inválido."},
    };
    for (const auto& c : cases) {
        TSqlMount m(c.kind, "t");
        if (c.addField)
            m.AddInteger("a", 1);
        try {
            m.GetSqlText();
            // Reached only when GetSqlText returned without throwing.
            ADD_FAILURE() << "kind " << c.kind << " built a statement";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    TSqlMount ins(TSqlMount::mtInsert, "t");
    // On an insert, setting the where clause throws, and so does reading it; the reading message
    // is checked below.
    EXPECT_THROW(ins.SetWhere("where a = 1"), std::runtime_error);
    try {
        ins.Where();
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "SqlWhere nao permitido para insert.");
    }
}

TEST(SqlMountHelper, WritesEveryParameterAsALiteral) {
    TSqlMount m(TSqlMount::mtUpdate, "t");
    m.AddString("nome", "O'Brien");
    m.AddParam("preco", 1234.5, FieldType::Float);
    m.AddCurrency("valor", Currency::Parse("10.50"));
    // A null currency prints as 0, while the null integer below prints nothing after the equals
    // sign.
    m.AddParam("vazio", Variant(), FieldType::Currency);
    m.AddDate("dia", TDateTime::EncodeDateTime(2024, 5, 6, 13, 14, 15));
    m.AddDateTime("momento", TDateTime::EncodeDateTime(2024, 5, 6, 13, 14, 15));
    m.AddParam("nulo", Variant(), FieldType::Integer);
    m.AddInt64("grande", int64_t{-9000000000});
    m.AddExpression("ignorada", "now()"); // only parameters are carried over
    m.SetWhere("where id = 3");
    // Traced: the quote in O'Brien is doubled, the float gets two decimals, the currency prints in
    // its general form 10.5, dates are written in double quotes with the date one cut to its day,
    // and the where line comes last.
    EXPECT_EQ(TSQLMountHelper::ToLiteralSql(m), " update t set \r\n"
                                                "nome = 'O''Brien'\r\n"
                                                ",preco = 1234.50\r\n"
                                                ",valor = 10.5\r\n"
                                                ",vazio = 0\r\n"
                                                ",dia = \"2024-05-06\"\r\n"
                                                ",momento = \"2024-05-06 13:14:15\"\r\n"
                                                ",nulo = \r\n"
                                                ",grande = -9000000000\r\n"
                                                "where id = 3\r\n");
}

// Bound values travel without their declared type: a date column must not get the time of day.
TEST(SqlMount, ADateParameterCarriesNoTimeOfDay) {
    TSqlMount m(TSqlMount::mtUpdate, "t");
    m.AddDate("dia", TDateTime::EncodeDateTime(2024, 5, 6, 13, 14, 15));
    m.AddDateTime("momento", TDateTime::EncodeDateTime(2024, 5, 6, 13, 14, 15));
    m.SetWhere("where id = 3");
    // Both binding lists hold the date cut to midnight of 2024-05-06, while the datetime at index
    // 1 keeps 13:14:15.
    EXPECT_EQ(m.Params().at(0), Variant(TDateTime::EncodeDate(2024, 5, 6)));
    EXPECT_EQ(m.DAParams().at(0), Variant(TDateTime::EncodeDate(2024, 5, 6)));
    EXPECT_EQ(m.Params().at(1), Variant(TDateTime::EncodeDateTime(2024, 5, 6, 13, 14, 15)));
}

TEST(SqlMountHelper, KeepsTextInsideItsLiteral) {
    TSqlMount ins(TSqlMount::mtInsert, "t");
    ins.AddString("caminho", "C:\\NFe\\"); // a trailing backslash must not escape the closing quote
    ins.AddParam("n", "1; drop table t", FieldType::Integer);
    // An integer parameter holding text that is not a number makes the whole conversion throw
    // rather than print that text.
    EXPECT_THROW(TSQLMountHelper::ToLiteralSql(ins), std::invalid_argument);

    TSqlMount ok(TSqlMount::mtInsert, "t");
    ok.AddString("caminho", "C:\\NFe\\");
    EXPECT_EQ(TSQLMountHelper::ToLiteralSql(ok), "insert into t ( \r\ncaminho\r\n ) \r\n values ( \r\n"
                                                 "'C:\\\\NFe\\\\'\r\n ) \r\n");
}
