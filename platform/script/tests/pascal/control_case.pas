program ControlCase;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var i: Integer; s: String;
begin
  for i := 0 to 12 do
    case i of
      0: s := s + 'z';
      1, 2: s := s + 'o';
      3..5: s := s + 'f';
      10: ;
    else
      s := s + '.';
    end;
  WriteLn(s);
end.
