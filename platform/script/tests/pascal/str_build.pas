program StrBuild;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var s, t, u: String; i: Integer;
begin
  s := '';
  for i := 1 to 10 do
    s := s + IntToStr(i) + ',';
  WriteLn(s);
  t := '';
  for i := 0 to 25 do
    t := t + Chr(Ord('a') + i);
  WriteLn(t + ' ' + IntToStr(Length(t)));
  u := '';
  for i := Length(t) downto 1 do
    u := u + t[i];
  WriteLn(u);
end.
