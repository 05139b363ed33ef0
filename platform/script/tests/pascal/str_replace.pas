program StrReplace;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var s: String;
begin
  s := 'one two one two';
  WriteLn(StringReplace(s, 'one', '1', []));
  WriteLn(StringReplace(s, 'one', '1', [rfReplaceAll]));
  WriteLn(StringReplace(s, 'ONE', '1', [rfReplaceAll, rfIgnoreCase]));
  WriteLn(StringReplace(s, 'two', '', [rfReplaceAll]));
  WriteLn(StringOfChar('-', 10) + '|' + StringOfChar('x', 0) + '|');
  WriteLn(QuotedStr('it''s') + ' ' + QuotedStr(''));
end.
