program ExcInLoop;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var i, n: Integer; s: String;
begin
  n := 0;
  for i := -2 to 2 do
  begin
    try
      n := n + 10 div i;
    except
      on E: EDivByZero do s := s + '!';
    end;
  end;
  WriteLn(IntToStr(n) + ' ' + s);
  for i := 1 to 3 do
  begin
    try
      if i = 2 then Continue;
      s := s + IntToStr(i);
    finally
      s := s + 'f';
    end;
  end;
  WriteLn(s);
end.
