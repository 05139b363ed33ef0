program StrBasic;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var s: String;
begin
  s := 'Hello';
  s := s + ', ' + 'World';
  WriteLn(s + ' ' + IntToStr(Length(s)));
  WriteLn(Copy(s, 1, 5) + '|' + Copy(s, 8, 100) + '|' + Copy(s, 0, 2) + '|' + Copy(s, 50, 2) + '|');
  WriteLn(IntToStr(Pos('World', s)) + ' ' + IntToStr(Pos('x', s)) + ' ' + IntToStr(Pos('', s)));
  WriteLn(s[1] + s[Length(s)]);
  s[1] := 'J';
  WriteLn(s);
  Delete(s, 1, 7);
  WriteLn(s);
  Insert('Big ', s, 1);
  WriteLn(s);
end.
