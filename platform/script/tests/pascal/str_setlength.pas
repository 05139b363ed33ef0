program StrSetlength;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var s: String;
begin
  s := 'abcdef';
  SetLength(s, 3);
  WriteLn(s + ' ' + IntToStr(Length(s)));
  SetLength(s, 5);
  WriteLn(IntToStr(Length(s)) + ' ' + IntToStr(Ord(s[5])));
  s := StringOfChar('*', 3) + 'x';
  WriteLn(s);
end.
